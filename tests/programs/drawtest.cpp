// Draws known text and colours through the library, for the terminal test: a yellow-on-
// blue title on row 0, box glyphs and an ESC glyph in white on red on row 2, a message
// through DOS handle 2 (the console) on row 4, the cursor left at column 10 of row 5. With
// DRAWTEST_WAIT set it then waits (up to 30 seconds) until that file exists, so that the screen can
// be read while the program runs.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "lib/dos/dos.h"
#include "lib/video/video.h"
#include "pc/bios/sink.h"

void MAIN() {
    WININIT();
    WINCLS();
    VIDEO.ATTR = 0x1E;
    WRTSTR("Hello from drawtest");
    WINGOTOXY(0, 2);
    VIDEO.ATTR = 0x4F;
    WRTSTR("\xC9\xCD\xBB box \x1B esc");
    VIDEO.ATTR = 0x07;
    WRTSTR("\r\nsecond line");
    static const char msg[] = "\r\nvia handle 2";
    FILEWRITE(msg, sizeof msg - 1, 2);
    WINGOTOXY(10, 5);
    pc::bios::video_flush();
    if (const char* wait = std::getenv("DRAWTEST_WAIT")) {
        struct stat st;
        for (int i = 0; i < 3000 && stat(wait, &st) != 0; i++) usleep(10000);
    }
}
