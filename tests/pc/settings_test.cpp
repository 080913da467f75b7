// The settings table: what each value puts into the record, what is refused, and the
// settings part of --help.
#include "pc/host/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pc::host::DisplayMode;

// The machine's record and the host's, as the settings fill them.
struct Settings : pc::Settings, pc::host::HostOptions {};

std::vector<std::string> load(std::vector<std::string> entries, Settings& s) {
    std::vector<const char*> env;
    for (const std::string& e : entries) env.push_back(e.c_str());
    env.push_back(nullptr);
    return pc::host::load_settings(env.data(), s, s);
}

TEST(SettingsTable, TakenValuesReachTheRecord) {
    struct Case {
        std::string entry;
        bool (*check)(const Settings&);
    };
    const Case cases[] = {
        {"ULVERIN_DISPLAY=tty", [](const Settings& s) { return s.display == DisplayMode::Tty; }},
        {"ULVERIN_DISPLAY=none", [](const Settings& s) { return s.display == DisplayMode::None; }},
        {"ULVERIN_SNAPSHOT=a/b.HTM", [](const Settings& s) { return s.snapshot == "a/b.HTM"; }},
        {"ULVERIN_ROWS=43", [](const Settings& s) { return s.rows == 43; }},
        {"ULVERIN_VIDEO=mono", [](const Settings& s) { return s.mono; }},
        {"ULVERIN_VIDEO=colour", [](const Settings& s) { return !s.mono; }},
        {"ULVERIN_XMS=0", [](const Settings& s) { return s.xms_kb == 0; }},
        {"ULVERIN_XMS=65535", [](const Settings& s) { return s.xms_kb == 65535; }},
        {"ULVERIN_XMS=00064", [](const Settings& s) { return s.xms_kb == 64; }},
        {"ULVERIN_DOSVER=3.3",
         [](const Settings& s) { return s.dos_major == 3 && s.dos_minor == 30; }},
        {"ULVERIN_DOSVER=2.11",
         [](const Settings& s) { return s.dos_major == 2 && s.dos_minor == 11; }},
        {"ULVERIN_DOSVER=255",
         [](const Settings& s) { return s.dos_major == 255 && s.dos_minor == 0; }},
        {"ULVERIN_DESQVIEW=1", [](const Settings& s) { return s.desqview; }},
        // Empty is as unset: the default stays.
        {"ULVERIN_ROWS=", [](const Settings& s) { return s.rows == 25; }},
        {"ULVERIN_BOGUS=", [](const Settings& s) { return s.rows == 25; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.entry);
        Settings s;
        s.rows = 99;  // the record is reset first
        EXPECT_EQ(load({"HOME=/root", k.entry}, s), std::vector<std::string>{});
        EXPECT_TRUE(k.check(s));
    }
}

TEST(SettingsTable, ValuesOutsideTheSetAreRefused) {
    const char* const refused[] = {
        "ULVERIN_DISPLAY=Auto",  "ULVERIN_DISPLAY= tty",   "ULVERIN_SNAPSHOT=shot",
        "ULVERIN_SNAPSHOT=.x/y", "ULVERIN_SNAPSHOT=a.gif", "ULVERIN_ROWS=24",
        "ULVERIN_ROWS=025",      "ULVERIN_ROWS=50x",       "ULVERIN_VIDEO=vga",
        "ULVERIN_XMS=-1",        "ULVERIN_XMS=65536",      "ULVERIN_XMS=99999999999999999999",
        "ULVERIN_XMS=1k",        "ULVERIN_DOSVER=0.5",     "ULVERIN_DOSVER=256",
        "ULVERIN_DOSVER=5.",     "ULVERIN_DOSVER=5.001",   "ULVERIN_DOSVER=.5",
        "ULVERIN_DOSVER=v5",     "ULVERIN_DESQVIEW=2",     "ULVERIN_DESQVIEW=on",
    };
    for (const char* entry : refused) {
        SCOPED_TRACE(entry);
        Settings s;
        std::vector<std::string> r = load({entry}, s);
        ASSERT_EQ(r.size(), 1u);
        std::string name(entry, std::string(entry).find('='));
        EXPECT_EQ(r[0].substr(0, name.size() + 2), name + "=\"");
        EXPECT_NE(r[0].find("\" is refused: " + name + " takes "), std::string::npos) << r[0];
        // The record keeps the defaults.
        Settings fresh;
        EXPECT_EQ(s.rows, fresh.rows);
        EXPECT_EQ(s.snapshot, fresh.snapshot);
        EXPECT_EQ(s.xms_kb, fresh.xms_kb);
        EXPECT_EQ(s.dos_major, fresh.dos_major);
    }
}

// The first entry of a name is the one that counts, as for getenv(); each refusal is told
// once, in the order of the environment.
TEST(SettingsTable, FirstEntryCountsAndEveryRefusalIsTold) {
    Settings s;
    auto r = load({"ULVERIN_ROWS=50", "ULVERIN_ROWS=7", "ULVERIN_X=1", "ULVERIN_VIDEO=x",
                   "ULVERIN_X=2", "ULVERIN_=3"},
                  s);
    EXPECT_EQ(s.rows, 50);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].substr(0, 30), "ULVERIN_X is not a setting; th");
    EXPECT_EQ(r[1].substr(0, 20), "ULVERIN_VIDEO=\"x\" is");
    EXPECT_EQ(r[2].substr(0, 28), "ULVERIN_ is not a setting; t");
    // A long value is cut in the message.
    r = load({"ULVERIN_ROWS=" + std::string(300, '9')}, s);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], "ULVERIN_ROWS=\"" + std::string(64, '9') +
                        "...\" is refused: ULVERIN_ROWS takes 25, 28, 43 or 50");
}

TEST(SettingsTable, HelpListsEverySettingWithinEightyColumns) {
    const std::string help = pc::host::settings_help();
    EXPECT_EQ(help,
              "Settings (environment variables; an empty one is as unset):\n"
              "  ULVERIN_DISPLAY   auto, tty or none (default auto)\n"
              "                    where the screen is shown: auto on standard output when it\n"
              "                    is a terminal, else on /dev/tty when there is one; tty\n"
              "                    always; none never\n"
              "  ULVERIN_SNAPSHOT  a file name ending in .bin, .txt, .ans, .html, .htm or .png\n"
              "                    (default none)\n"
              "                    the file that receives the final screen: the raw cells,\n"
              "                    text, text with colours, a web page or a picture\n"
              "  ULVERIN_ROWS      25, 28, 43 or 50 (default 25)\n"
              "                    the screen's rows\n"
              "  ULVERIN_VIDEO     color, colour or mono (default color)\n"
              "                    a colour adapter (text mode 3) or a monochrome one (mode 7)\n"
              "  ULVERIN_XMS       a number from 0 to 65535 (default 16384)\n"
              "                    KiB of extended memory; 0 for no XMS driver\n"
              "  ULVERIN_DOSVER    a version from 1.00 to 255.99, such as 3.30 (default 5.00)\n"
              "                    the DOS version the program is told\n"
              "  ULVERIN_DESQVIEW  0 or 1 (default 0)\n"
              "                    1 answers as the DESQview multitasker, with its shadow\n"
              "                    buffer\n"
              "  ULVERIN_TRANSCRIPT\n"
              "                    a file name ending in .txt, .ans, .html, .htm or .png\n"
              "                    (default none)\n"
              "                    the file that receives every row of the window as it leaves\n"
              "                    the screen, then the window as it ends\n"
              "  ULVERIN_ICE       0 or 1 (default 0, or what a SAUCE record says)\n"
              "                    1 draws blinking cells in the pictures with a bright\n"
              "                    background instead (iCE colours)\n"
              "  ULVERIN_DOTS      8 or 9 (default 9, or what a SAUCE record says)\n"
              "                    the width of a character cell in the pictures, in dots\n"
              "  ULVERIN_CURSOR    0 or 1 (default 0)\n"
              "                    1 draws the hardware cursor in the pictures when it shows\n"
              "  ULVERIN_BAUD      0 or a line's rate: 300, 600, 1200, 2400, 4800, 9600, 14400,\n"
              "                    19200, 28800, 33600, 38400, 57600 or 115200 (default 0)\n"
              "                    the input reaches the program at that many bits a second, 10\n"
              "                    a byte (0: as fast as it goes)\n"
              "  ULVERIN_RECORD    a file name ending in .gif (default none)\n"
              "                    the file that receives the screen as an animation while the\n"
              "                    program runs\n");
    // Each name at the start of its entry, its values beside it or, for a long name, below.
    for (const pc::host::SettingInfo& k : pc::host::setting_table()) {
        const bool beside = help.find(std::string("\n  ") + k.name + "  ") != std::string::npos;
        const bool below = help.find(std::string("\n  ") + k.name + "\n") != std::string::npos;
        EXPECT_TRUE(beside || below) << k.name;
    }
}

}  // namespace
