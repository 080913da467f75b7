// The filter driver: input and output files, the view window, the prompt, the chunk loop,
// and each byte through the AVATAR stage, the ANSI stage, the screen and the output file.
#include <cstring>

#include "lib/dos/dos.h"
#include "lib/startup/startup.h"
#include "lib/str/str.h"
#include "lib/video/video.h"
#include "pc/bios.h"
#include "pc/dos.h"
#include "seqfilter/seqfilter.h"
#include "seqfilter/show.h"

u16 INHANDLE;
u16 OUTHANDLE;
const char* OUTFAILURE;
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

// The output took fewer bytes than it was given: nothing more is written, so that the file
// holds an exact prefix of the text, and the reason is kept for the end of the run.
[[gnu::cold, gnu::noinline]] void output_failed() {
    // A short write records no error: the disk is full.
    OUTFAILURE = DOSERROR.code ? DOSERR() : NO_SPACE_TEXT;
    OUTHANDLE = 0;
}

// The user is told once, after the drawing, so that the message stays on the screen.
void report_output_failure() {
    if (!OUTFAILURE) return;
    write_text(UNABLE_TEXT, sizeof UNABLE_TEXT - 1);
    write_text(PARAMP[1], STR_LEN(PARAMP[1]));
    write_text(", ", 2);
    write_text(OUTFAILURE, STR_LEN(OUTFAILURE));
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

KEYPOLL POLL_KEY() {
    if (!pc::bios::peek_key().avail) return KEYPOLL{false, 0};
    return KEYPOLL{true, pc::bios::read_key()};
}

u8 FILTER_BYTE(u8 c) {
    const u8 r = ANSI_FILTER(AVATAR_FILTER(c));
    if (!r) return 0;
    const char shown[2] = {char(r), 0};  // the byte being shown, and a zero byte
    WRTSTR(shown);
    return r;
}

namespace {

// Surviving bytes into the output file, in one write.
void put_out(const u8* bytes, u16 n) {
    if (OUTHANDLE && FILEWRITE(bytes, n, OUTHANDLE) != n) output_failed();
}

}  // namespace

void PUT_OUT_BYTE(u8 c) {
    const u8 staged = c;  // the byte being written to the output
    if (c) put_out(&staged, 1);
}

namespace {

// Each stage takes what it consumes and says how far it hands the rest on unchanged; what
// survives both goes onto the screen and into the output a stretch at a time, a stretch
// ending with the cursor's row. The stop is tested before each code, sequence and stretch.
// False when a stop ended it. The part lies in INBUF, all of which may be read.
//
// The ANSI stage's stretch is found over the rest of the part, not only up to the next
// AVATAR code: outside a sequence it passes every byte but ESC and zero whatever comes
// between, and what the AVATAR stage takes reaches it as zero bytes, which change nothing
// there. So one scan serves the text on both sides of the codes it spans.
bool filter_part(const u8* p, const u8* const end) {
    const u8* avatar_to = p;  // the AVATAR stage hands on the bytes before it
    const u8* ansi_to = p;    // and so does the ANSI stage
    while (p < end) {
        if (STOP_REQUESTED()) return false;
        if (p >= avatar_to) {
            if (const u16 n = AVATAR_FILTER_RUN(p, u16(end - p))) {
                // What the ANSI stage receives for each of them: outside a sequence a zero
                // byte is taken and changes nothing.
                if (ANSI_SEQ.INSEQ) ANSI_FILTER(0);
                p += n;
                // The text after the code, found at once: none when another code follows,
                // which the next turn takes.
                avatar_to = p + AVATAR_PASSES(p, u16(end - p));
                continue;
            }
            avatar_to = p + AVATAR_PASSES(p, u16(end - p));
        }
        if (p >= ansi_to) {
            if (const u16 n = ANSI_FILTER_RUN(p, u16(avatar_to - p), u16(INBUF + INBUF_SIZE - p))) {
                p += n;
                ansi_to = p + ANSI_PASSES(p, u16(end - p));
                continue;
            }
            ansi_to = p + ANSI_PASSES(p, u16(end - p));
        }
        const u8* const text_to = ansi_to < avatar_to ? ansi_to : avatar_to;
        const u16 n = SHOW_TEXT(p, u16(text_to - p), u16(INBUF + INBUF_SIZE - p));
        put_out(p, n);
        p += n;
    }
    return true;
}

}  // namespace

// The chunk in the parts the machine lets the filter take one after another; the stages
// carry their state across, so that the parts filter exactly as the chunk whole would.
void FILTER_CHUNK() {
    const u8* p = INBUF;
    const u8* const end = INBUF + INCOUNT;
    while (p < end) {
        if (STOP_REQUESTED()) return;
        const u8* const part_end = p + FILETAKE(p, u16(end - p));
        if (!filter_part(p, part_end)) return;
        p = part_end;
    }
}

void SEQFILTER_RESET() {
    INHANDLE = 0;
    OUTHANDLE = 0;
    OUTFAILURE = nullptr;
    std::memset(INBUF, 0, sizeof INBUF);
    INCOUNT = 0;
    AVATAR_RESET();
    ANSI_RESET();
}

namespace {

// The input is opened for reading and writing; a file that may only be read (read-only, in
// a folder of someone else's, on read-only media) is opened for reading alone, which is
// all the filter does with it.
u16 OPEN_INPUT() {
    const u16 handle = FILEOPEN(PARAMP[0], 2);
    if (handle || DOSERROR.code != u8(pc::dos::Err::AccessDenied)) return handle;
    return FILEOPEN(PARAMP[0], 0);
}

}  // namespace

void FILTER_FILE() {
    INHANDLE = OPEN_INPUT();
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
        if (STOP_REQUESTED()) break;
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
    report_output_failure();
    FILECLOSE(INHANDLE);
}

void MAIN() {
    __STARTUP();
    FILTER_FILE();
    __EXIT__();
}
