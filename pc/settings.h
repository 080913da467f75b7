// Settings of the virtual PC: one record that the machine's parts read when they start
// (pc::init). The host fills it from the ULVERIN_* environment variables before the
// program starts; tests set the fields directly before pc::init().
#pragma once
#include <string>

#include "pc/types.h"

namespace pc {

enum class DisplayMode { Auto, Tty, None };

struct Settings {
    DisplayMode display = DisplayMode::Auto;  // ULVERIN_DISPLAY=auto|tty|none
    std::string snapshot;                     // ULVERIN_SNAPSHOT=FILE (.bin .txt .ans .html)
    int rows = 25;                            // ULVERIN_ROWS=25|28|43|50
    bool mono = false;                        // ULVERIN_VIDEO=color|mono
    u32 xms_kb = 16384;                       // ULVERIN_XMS (0: no driver)
    u8 dos_major = 5, dos_minor = 0;          // ULVERIN_DOSVER=5.00
    bool desqview = false;                    // ULVERIN_DESQVIEW=1
    // The pictures (.png snapshots and transcripts).
    int ice = -1;            // ULVERIN_ICE=0|1; -1: unset (0, or what a SAUCE record says)
    int dots = 0;            // ULVERIN_DOTS=8|9; 0: unset (9, or what a SAUCE record says)
    bool cursor = false;     // ULVERIN_CURSOR=1: the hardware cursor drawn when visible
    std::string transcript;  // ULVERIN_TRANSCRIPT=FILE (.txt .ans .html .png)
    // Replay and recording.
    u32 baud = 0;         // ULVERIN_BAUD: the input's pace in bits a second (0: as fast as it goes)
    std::string record;   // ULVERIN_RECORD=FILE.gif: the screen recorded as an animation
    std::string drive_c;  // start directory (empty: the process cwd)
};

Settings& settings();

}  // namespace pc
