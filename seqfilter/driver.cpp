// The filter driver: input and output files, the view window, the prompt, the chunk loop,
// and each byte through the AVATAR stage, the ANSI stage, the screen and the output file.
#include "lib/dos/dos.h"
#include "lib/startup/startup.h"
#include "lib/str/str.h"
#include "lib/video/video.h"
#include "pc/bios.h"
#include "pc/dos.h"
#include "seqfilter/seqfilter.h"

u16 INHANDLE;
u16 OUTHANDLE;
u8 INBUF[INBUF_SIZE];
u16 INCOUNT;
const char TOPLINE_TEXT[39] = "[ Top Line ][ Top Line ][ Top Line ][ ";

#define NOTICE "\t\t\t\t\t"
const char BANNER_TEXT[] =
    "\r\n\"ANSI/AVATAR Sequence Filter\" an ULVERIN Utility an Ulverin Utility\r\n" NOTICE
    "Usage: SEQFILTER infile [outfile]\r\n" NOTICE "Shows infile, writes its plain text\r\n" NOTICE
    "Ctrl-C or Ctrl-Break stops\r\n"
    "\r\n";
#undef NOTICE
const u16 BANNER_LEN = sizeof BANNER_TEXT - 1;
const char PROMPT_TEXT[38] = "\r\nNo Out File given\r\nView File? (Y/n)";

namespace {

const char UNABLE_TEXT[] = "\r\nUnable to write: ";
const char NO_SPACE_TEXT[] = "Insufficient disk space";

void write_text(const char* text, u16 count) {
    FILEWRITE(text, count, 1);
}

// The output took fewer bytes than it was given. The user is told once, with the reason,
// and nothing more is written: the file holds an exact prefix of the text.
[[gnu::cold, gnu::noinline]] void output_failed() {
    // A short write records no error: the disk is full. The reason is taken before the
    // message's own writes replace the record.
    const char* why = DOSERROR.code ? DOSERR() : NO_SPACE_TEXT;
    OUTHANDLE = 0;
    write_text(UNABLE_TEXT, sizeof UNABLE_TEXT - 1);
    write_text(PARAMP[1], STR_LEN(PARAMP[1]));
    write_text(", ", 2);
    write_text(why, STR_LEN(why));
}

// The output may not be the input itself: creating it would truncate the input before it
// is read. The name is opened first, without harm, and compared with the input.
bool output_is_input(const char* name) {
    u16 probe = FILEOPEN(name, 0);
    if (!probe) return false;
    bool same = pc::dos::same_file(INHANDLE, probe);
    FILECLOSE(probe);
    return same;
}

}  // namespace

void SHOW_BANNER() {
    write_text(BANNER_TEXT, BANNER_LEN);
}

void OPEN_VIEW_WINDOW() {
    WININIT();
    WINDOW_(1, 1, 0, u16(VIDEO.ROWS - 1), u16(VIDEO.COLS - 1));
    WINCLS();
    WRTSTR(TOPLINE_TEXT);
}

u16 STOP_REQUESTED() {
    // Either flag: one test for the two.
    return (CTRL_C_FLG | CTRLBRKFLG) != 0;
}

KEYPOLL POLL_KEY() {
    if (!pc::bios::peek_key().avail) return KEYPOLL{false, 0};
    return KEYPOLL{true, pc::bios::read_key()};
}

namespace {

// One byte through both stages and onto the screen; the loop of FILTER_CHUNK runs it
// without a call of its own.
[[gnu::always_inline]] inline u8 filter_byte(u8 c) {
    // Text outside any command and sequence passes both stages unchanged: one test for
    // the two.
    u8 r = AVATAR_ANSI_IDLE() && c > 0x1B ? c : ANSI_FILTER(AVATAR_FILTER(c));
    if (!r) return 0;
    const char shown[2] = {char(r), 0};  // the byte being shown, and a zero byte
    WRTSTR(shown);
    return r;
}

}  // namespace

u8 FILTER_BYTE(u8 c) {
    return filter_byte(c);
}

namespace {

[[gnu::always_inline]] inline void put_out_byte(u8 c) {
    if (!OUTHANDLE || !c) return;
    const u8 staged = c;  // the byte being written to the output
    if (FILEWRITE(&staged, 1, OUTHANDLE) != 1) output_failed();
}

}  // namespace

void PUT_OUT_BYTE(u8 c) {
    put_out_byte(c);
}

void FILTER_CHUNK() {
    const u16 count = INCOUNT;
    u16 i = 0;
    while (i < count) {
        if (STOP_REQUESTED()) return;
        // Text outside any command and sequence passes both stages unchanged and WRTSTR
        // shows it a character at a time. A stretch of it that stays on the run of the
        // cursor's row is shown in one go, then written out a byte at a time, as the
        // bytes one by one would do.
        if (AVATAR_ANSI_IDLE() && INBUF[i] > 0x1B) {
            const u16 room = vid::run_room();
            if (room) {
                const u16 limit = count - i < room ? u16(count - i) : room;
                const u16 n = vid::write_run_text(INBUF + i, limit, 0x1B);
                // The bytes are written from where they lie in the input buffer.
                const u16 out = OUTHANDLE;
                if (out)
                    for (u16 j = i; j < u16(i + n); j++)
                        if (FILEWRITE(INBUF + j, 1, out) != 1) {
                            output_failed();
                            break;
                        }
                i = u16(i + n);
                continue;
            }
        }
        // ESC outside any command and sequence opens one; it and the parameters after it
        // pass the AVATAR stage unchanged and the ANSI stage consumes them, in one go.
        if (INBUF[i] == 0x1B && AVATAR_ANSI_IDLE()) {
            ANSI_SEQUENCE_BYTE(0x1B);
            i++;
            i = u16(i + ANSI_TAKE_PARAMETERS(INBUF + i, u16(count - i)));
            continue;
        }
        // So are those of a sequence opened otherwise: at the end of the last chunk, or by
        // an ESC inside a sequence.
        if (ANSI_SEQ.INSEQ && !AVATAR_BUSY()) {
            const u16 n = ANSI_TAKE_PARAMETERS(INBUF + i, u16(count - i));
            if (n) {
                i = u16(i + n);
                continue;
            }
        }
        put_out_byte(filter_byte(INBUF[i]));
        i++;
    }
}

void FILTER_FILE() {
    INHANDLE = FILEOPEN(PARAMP[0], 2);
    if (!INHANDLE) {
        SHOW_BANNER();
        const char* why = DOSERR();
        write_text(why, STR_LEN(why));
        write_text(" ", 1);
        write_text(PARAMP[0], STR_LEN(PARAMP[0]));
        return;
    }
    OPEN_VIEW_WINDOW();
    u16 out = 0;
    if (PARAMP[1] && !output_is_input(PARAMP[1])) out = FILECREATE(PARAMP[1], 0);
    if (out) {
        OUTHANDLE = out;
    } else {
        SHOW_BANNER();
        write_text(PROMPT_TEXT, sizeof PROMPT_TEXT - 1);
        KEYPOLL key;
        do {
            key = POLL_KEY();
        } while (!key.waiting);
        const u8 answer = TO_UPPER(key.code);
        if (answer != 'Y' && answer != 0x0D) return;
        OUTHANDLE = 0;
    }
    for (;;) {
        if (CTRL_C_FLG || CTRLBRKFLG) break;
        INCOUNT = FILEREAD(INBUF, INBUF_SIZE, INHANDLE);
        FILTER_CHUNK();
        if (INCOUNT != INBUF_SIZE) break;
    }
    // The kernel may still hold the last bytes written: a failure to write them shows
    // only now. The output itself stays open until the process ends.
    if (OUTHANDLE) {
        CLEARERRORLEVEL();  // a refused duplicate does not clear the record first
        FILEFLUSH(OUTHANDLE);
        if (DOSERROR.code) output_failed();
    }
    FILECLOSE(INHANDLE);
}

void MAIN() {
    __STARTUP();
    FILTER_FILE();
    __EXIT__();
}
