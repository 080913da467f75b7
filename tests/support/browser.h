// Headless Chromium for the tests of what a person sees in a browser: a page shown and its
// screenshot read back with libpng.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/png_file.h"
#include "support/testutil.h"

namespace browser {

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

inline std::string hex(Rgb c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
    return buf;
}

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    Rgb at(int x, int y) const {
        const std::uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }
};

// Reads a PNG file as 8-bit RGBA; on failure returns false with libpng's message in err.
inline bool read_png(const std::string& path, Picture& pic, std::string& err) {
    return testutil::read_png(path, 4, pic.width, pic.height, pic.rgba, err);
}

// The browser on PATH, or empty.
inline std::string find_chromium() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::string exe = (dir.empty() ? "." : dir) + "/chromium";
        if (access(exe.c_str(), X_OK) == 0) return exe;
    }
    return {};
}

// Shows the page in headless Chromium in a window of the given size and reads back the
// screenshot into pic. The browser gets a profile of its own in dir and is killed, with all
// its processes, after a minute. Empty on success, else what went wrong.
inline std::string screenshot(const testutil::TempDir& dir, const std::string& page, double scale,
                              const std::string& size, Picture& pic) {
    const std::string chromium = find_chromium();
    if (chromium.empty())
        return "chromium is not on PATH: this test shows an HTML page in it; install the "
               "Debian package chromium";
    const std::string png = dir.file("shot.png");
    std::remove(png.c_str());
    std::vector<std::string> args = {"-k", "5", "60", chromium, "--headless"};
    if (geteuid() == 0) args.push_back("--no-sandbox");
    for (const char* a : {"--disable-gpu", "--hide-scrollbars", "--no-first-run",
                          "--disable-extensions", "--force-color-profile=srgb"})
        args.push_back(a);
    args.push_back("--window-size=" + size);
    args.push_back("--user-data-dir=" + dir.file("profile"));
    args.push_back("--force-device-scale-factor=" + std::to_string(scale));
    args.push_back("--screenshot=" + png);
    args.push_back("file://" + page);
    testutil::RunOptions opt;
    opt.timeout_seconds = 75;
    testutil::RunResult r = testutil::run("/usr/bin/timeout", args, opt);
    if (!testutil::file_exists(png))
        return "no screenshot from chromium (exit " + std::to_string(r.exit_code) + "):\n" + r.err;
    std::string err;
    if (!read_png(png, pic, err)) return png + ": " + err;
    return {};
}

}  // namespace browser
