// Settings of the virtual PC: one record that the machine's parts read when they start
// (pc::init). The host fills it from the ULVERIN_* environment variables before the
// program starts; tests set the fields directly before pc::init(). What only the host reads
// (the display, the outputs, the pace) is the host's own (pc/host/options.h).
#pragma once
#include <string>

#include "pc/types.h"

namespace pc {

struct Settings {
    int rows = 25;                    // ULVERIN_ROWS=25|28|43|50
    bool mono = false;                // ULVERIN_VIDEO=color|mono
    u32 xms_kb = 16384;               // ULVERIN_XMS (0: no driver)
    u8 dos_major = 5, dos_minor = 0;  // ULVERIN_DOSVER=5.00
    bool desqview = false;            // ULVERIN_DESQVIEW=1
    std::string drive_c;              // start directory (empty: the process cwd)
};

Settings& settings();

}  // namespace pc
