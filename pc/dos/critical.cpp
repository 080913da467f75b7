// Critical errors: the kernel's device errors raised through int 24h, and DOS's own
// handler, which asks the user on the console.
#include <cstring>

#include "pc/bios.h"
#include "pc/cpu.h"
#include "pc/dos.h"

namespace pc::dos {

CritAnswer critical_error(bool write, u8 drive, u8 code, bool device) {
    Regs r;
    // AH: bit 0 write, bits 1-2 the area (3: file data), bits 3-5 Fail, Retry and Ignore
    // allowed, bit 7 set for a character device. AL the drive (0 = A), DI the error code.
    r.set_ah(u8((write ? 0x01 : 0x00) | (3 << 1) | 0x38 | (device ? 0x80 : 0)));
    r.set_al(drive);
    r.di = u16(code & 0x0F);
    intr(0x24, r);
    u8 answer = r.al();
    return answer <= 3 ? CritAnswer(answer) : CritAnswer::Fail;
}

namespace {

const char* const DEVICE_ERRORS[16] = {
    "Write protect error", "Invalid unit",         "Not ready",      "Invalid command",
    "Data error",          "Invalid request",      "Seek error",     "Invalid media type",
    "Sector not found",    "Printer out of paper", "Write fault",    "Read fault",
    "General failure",     "Sharing violation",    "Lock violation", "Invalid disk change",
};

void say(const char* s) {
    dos::write(2, s, u16(std::strlen(s)));
}

}  // namespace

// DOS's own: "Not ready reading drive A", then the question, answered from the keyboard.
// Keys other than the offered letters are ignored; Ctrl-C, Ctrl-Break and the end of
// input answer Fail (Abort when Fail is not offered): the prompt never waits for ever.
void int24(Regs& r) {
    u8 ah = r.ah();
    char line[80] = "\r\n";
    std::strcat(line, DEVICE_ERRORS[r.di & 0x0F]);
    std::strcat(line, ah & 0x01 ? " writing " : " reading ");
    if (ah & 0x80) {
        std::strcat(line, "device");
    } else {
        char drive[] = "drive A";
        drive[6] = char('A' + (r.al() & 0x1F));
        std::strcat(line, drive);
    }
    std::strcat(line, "\r\n");
    say(line);

    bool retry = ah & 0x10, ignore = ah & 0x20, fail = ah & 0x08;
    char question[40] = "Abort";
    if (retry) std::strcat(question, ", Retry");
    if (ignore) std::strcat(question, ", Ignore");
    if (fail) std::strcat(question, ", Fail");
    std::strcat(question, "?");
    say(question);

    u8 answer;
    char letter;
    for (;;) {
        int key = bios::read_key_or_end();
        u8 ch = u8(key);
        if (ch >= 'a' && ch <= 'z') ch = u8(ch - 0x20);
        if (key <= 0 || ch == 0x03) {
            answer = fail ? 3 : 2;
            letter = fail ? 'F' : 'A';
            break;
        }
        if (ch == 'A')
            answer = 2;
        else if (ch == 'R' && retry)
            answer = 1;
        else if (ch == 'I' && ignore)
            answer = 0;
        else if (ch == 'F' && fail)
            answer = 3;
        else
            continue;
        letter = char(ch);
        break;
    }
    char echo[4] = {letter, '\r', '\n', 0};
    say(echo);
    r.set_al(answer);
}

}  // namespace pc::dos
