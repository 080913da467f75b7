#include "pc/settings.h"

#include <cstdlib>
#include <cstring>

#include "pc/settings.h"

namespace pc::host {

void load_settings_from_env() {
    Settings& s = settings();
    s = Settings{};
    if (const char* v = std::getenv("ULVERIN_DISPLAY")) {
        if (!std::strcmp(v, "tty"))
            s.display = DisplayMode::Tty;
        else if (!std::strcmp(v, "none"))
            s.display = DisplayMode::None;
        else
            s.display = DisplayMode::Auto;
    }
    if (const char* v = std::getenv("ULVERIN_SNAPSHOT")) s.snapshot = v;
    if (const char* v = std::getenv("ULVERIN_ROWS")) {
        int r = std::atoi(v);
        if (r == 25 || r == 28 || r == 43 || r == 50) s.rows = r;
    }
    if (const char* v = std::getenv("ULVERIN_VIDEO")) s.mono = !std::strcmp(v, "mono");
    if (const char* v = std::getenv("ULVERIN_XMS")) {
        char* end = nullptr;
        unsigned long kb = std::strtoul(v, &end, 10);
        if (end != v && kb <= 65535) s.xms_kb = u32(kb);
    }
    if (const char* v = std::getenv("ULVERIN_DOSVER")) {
        // "major.minor", minor as two digits: 5.00, 3.30, 2.11
        int maj = 0, min = 0;
        const char* p = v;
        while (*p >= '0' && *p <= '9') maj = maj * 10 + (*p++ - '0');
        if (*p == '.') {
            p++;
            int digits = 0;
            for (; *p >= '0' && *p <= '9' && digits < 2; digits++) min = min * 10 + (*p++ - '0');
            if (digits == 1) min *= 10;
        }
        if (maj > 0 && maj < 256) {
            s.dos_major = u8(maj);
            s.dos_minor = u8(min);
        }
    }
    if (const char* v = std::getenv("ULVERIN_DESQVIEW")) s.desqview = !std::strcmp(v, "1");
}

}  // namespace pc::host
