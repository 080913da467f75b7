// Arbitrary sources of up to 5000 bytes through the normaliser and the line compiler: no
// crash, nothing written past a buffer (the sanitizers watch the globals), and a record
// area that reads back exactly: every length byte matches the text that follows it.
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "pc/host/launcher.h"
#include "pc/machine.h"
#include "vrk/vrk.h"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

bool is_key_code(u16 code) {
    for (const KEYENTRY& e : KEYTABLE)
        if (e.code == code) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pc::host::install();
    pc::init();
    // The not-found messages go to standard output; keep them off the fuzzer's console.
    int fd = open("/dev/null", O_WRONLY);
    if (fd >= 0) {
        dup2(fd, 1);
        close(fd);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > SOURCEMAX) size = SOURCEMAX;
    VRK_RESET();
    memcpy(SOURCEBUF, data, size);
    SOURCELEN = u16(size);

    NORMALISESOURCE();
    const std::size_t textlen = std::size_t(SOURCEEND - SOURCEBUF);
    check(textlen >= 2 && textlen <= size + 2);
    check(SOURCEEND[-1] == 0 && SOURCEEND[-2] == 0);
    check(memchr(SOURCEBUF, 0, textlen - 2) == nullptr);

    COMPILELINES();
    check(RECORDPTR >= RECORDBUF && RECORDPTR <= RECORDBUF + RECORDMAX);
    const u8* p = RECORDBUF;
    const char* from = SOURCEBUF;  // each text stands in the normalised text, in order
    u16 count = 0;
    while (p < RECORDPTR) {
        check(RECORDPTR - p >= 3);
        const u16 code = u16(p[0] | p[1] << 8);
        const u8 len = p[2];
        check(is_key_code(code));
        check(len >= 1 && RECORDPTR - p >= 3 + len);
        const u8* text = p + 3;
        check(memchr(text, 0, len) == nullptr && memchr(text, '\r', len) == nullptr &&
              memchr(text, ';', len) == nullptr);
        check(text[0] != ' ' && text[len - 1] != ' ');
        const char* at =
            static_cast<const char*>(memmem(from, std::size_t(SOURCEEND - from), text, len));
        check(at != nullptr);
        from = at + len;
        p += 3 + len;
        count++;
    }
    check(p == RECORDPTR);
    check(count == ENTRYCOUNT);
    return 0;
}
