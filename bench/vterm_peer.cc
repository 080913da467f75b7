// A peer of seqfilter that keeps a screen too: feeds a capture to an 80x25 libvterm screen
// and writes nothing. libvterm takes UTF-8, so every byte is first taken from CP437 (the
// table made once with iconv, the loop a lookup). With a second argument, the final screen
// is written there as UTF-8 text, to check that the bytes did reach it.
#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>
#include <vterm.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int ROWS = 25;
constexpr int COLS = 80;

struct Utf8 {
    unsigned char len;
    char bytes[4];
};
Utf8 g_cp437[256];

bool make_table() {
    iconv_t cd = iconv_open("UTF-8", "CP437");
    if (cd == iconv_t(-1)) return false;
    for (int b = 0; b < 256; b++) {
        char in = char(b);
        char* pin = &in;
        size_t nin = 1;
        char* pout = g_cp437[b].bytes;
        size_t nout = sizeof g_cp437[b].bytes;
        if (iconv(cd, &pin, &nin, &pout, &nout) == size_t(-1)) {
            // Nothing in CP437 lacks a code point; keep the byte should one be missing.
            g_cp437[b].bytes[0] = char(b);
            nout = sizeof g_cp437[b].bytes - 1;
        }
        g_cp437[b].len = (unsigned char)(sizeof g_cp437[b].bytes - nout);
    }
    iconv_close(cd);
    return true;
}

// Replies the terminal would send back (cursor reports and such) go nowhere.
void drop_output(const char*, size_t, void*) {}

bool dump_screen(VTermScreen* screen, const char* name) {
    FILE* f = std::fopen(name, "w");
    if (!f) return false;
    for (int row = 0; row < ROWS; row++) {
        std::string line;
        for (int col = 0; col < COLS; col++) {
            VTermScreenCell cell;
            vterm_screen_get_cell(screen, VTermPos{row, col}, &cell);
            uint32_t c = cell.chars[0] ? cell.chars[0] : ' ';
            if (c < 0x80) {
                line += char(c);
            } else if (c < 0x800) {
                line += char(0xC0 | (c >> 6));
                line += char(0x80 | (c & 0x3F));
            } else {
                line += char(0xE0 | (c >> 12));
                line += char(0x80 | ((c >> 6) & 0x3F));
                line += char(0x80 | (c & 0x3F));
            }
        }
        line.erase(line.find_last_not_of(' ') + 1);
        std::fprintf(f, "%s\n", line.c_str());
    }
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s CAPTURE [SCREEN.txt]\n", argv[0]);
        return 2;
    }
    if (!make_table()) {
        std::fprintf(stderr, "no CP437 to UTF-8 conversion\n");
        return 1;
    }
    int fd = open(argv[1], O_RDONLY);
    if (fd < 0) {
        std::perror(argv[1]);
        return 1;
    }
    VTerm* vt = vterm_new(ROWS, COLS);
    vterm_set_utf8(vt, 1);
    vterm_output_set_callback(vt, drop_output, nullptr);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);

    static unsigned char in[65536];
    static char out[sizeof in * 3 + 1];  // 3 bytes at most a character, 4 copied
    ssize_t n;
    while ((n = read(fd, in, sizeof in)) > 0) {
        char* p = out;
        for (ssize_t i = 0; i < n; i++) {
            const Utf8& u = g_cp437[in[i]];
            std::memcpy(p, u.bytes, 4);
            p += u.len;
        }
        vterm_input_write(vt, out, size_t(p - out));
    }
    close(fd);
    bool ok = n == 0;
    if (!ok) std::perror(argv[1]);
    if (ok && argc == 3 && !dump_screen(screen, argv[2])) {
        std::perror(argv[2]);
        ok = false;
    }
    vterm_free(vt);
    return ok ? 0 : 1;
}
