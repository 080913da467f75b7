// The host's own settings: where the screen is shown and what is written besides the
// program's own files. The machine never reads these; they are filled from the ULVERIN_*
// variables with the machine's record (pc/host/settings.h), once, before the program starts.
#pragma once
#include <string>

#include "pc/types.h"

namespace pc::host {

enum class DisplayMode { Auto, Tty, None };

struct HostOptions {
    DisplayMode display = DisplayMode::Auto;  // ULVERIN_DISPLAY=auto|tty|none
    std::string snapshot;                     // ULVERIN_SNAPSHOT=FILE (.bin .txt .ans .html .png)
    std::string transcript;                   // ULVERIN_TRANSCRIPT=FILE (.txt .ans .html .png)
    std::string record;                       // ULVERIN_RECORD=FILE.gif: the screen as an animation
    // The pictures (.png snapshots and transcripts, the recording).
    int ice = -1;         // ULVERIN_ICE=0|1; -1: unset (0, or what a SAUCE record says)
    int dots = 0;         // ULVERIN_DOTS=8|9; 0: unset (9, or what a SAUCE record says)
    bool cursor = false;  // ULVERIN_CURSOR=1: the hardware cursor drawn when visible
    u32 baud = 0;         // ULVERIN_BAUD: the input's pace in bits a second (0: as fast as it goes)
};

HostOptions& host_options();

}  // namespace pc::host
