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

// Builds an environment as the C library hands it over: pointers to NAME=value strings, ended by a
// null pointer. The pointers lead into entries, a copy that lives until the call returns. s is
// passed twice because the one object is both the machine's record and the host's. The result
// holds the messages of refusal, and is empty when every entry was taken.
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
    // The digits after a version's point count as hundredths: 3.3 gives minor 30, 2.11 gives 11,
    // and 255 with no point gives 0. Leading zeros do no harm to a number such as 00064, though
    // ULVERIN_ROWS refuses 025.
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
        // HOME lies outside the ULVERIN_ names and must pass without a message. Comparing with an
        // empty list, not just its size, prints any message that did come.
        EXPECT_EQ(load({"HOME=/root", k.entry}, s), std::vector<std::string>{});
        EXPECT_TRUE(k.check(s));
    }
}

TEST(SettingsTable, ValuesOutsideTheSetAreRefused) {
    // Near misses of what is taken: another case, a leading space, a missing or wrong ending, one
    // past either end of a range, trailing characters, a third digit after the point. The twenty
    // nines do not fit in 64 bits and must not wrap round into the range.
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
        // With a C string the second argument is a count, so this keeps what stands before the
        // equals sign. The two characters added to its length below are the equals sign and the
        // opening quote.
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
    // Six entries give three messages: ROWS=7 would be refused on its own but comes after ROWS=50,
    // the second ULVERIN_X is not told again, and the bare prefix counts as an unknown name.
    auto r = load({"ULVERIN_ROWS=50", "ULVERIN_ROWS=7", "ULVERIN_X=1", "ULVERIN_VIDEO=x",
                   "ULVERIN_X=2", "ULVERIN_=3"},
                  s);
    EXPECT_EQ(s.rows, 50);
    ASSERT_EQ(r.size(), 3u);
    // Each length given to substr() is that of the text beside it, so the two must change
    // together.
    EXPECT_EQ(r[0].substr(0, 30), "ULVERIN_X is not a setting; th");
    EXPECT_EQ(r[1].substr(0, 20), "ULVERIN_VIDEO=\"x\" is");
    EXPECT_EQ(r[2].substr(0, 28), "ULVERIN_ is not a setting; t");
    // A long value is cut in the message.
    r = load({"ULVERIN_ROWS=" + std::string(300, '9')}, s);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], "ULVERIN_ROWS=\"" + std::string(64, '9') +
                        "...\" is refused: ULVERIN_ROWS takes 25, 28, 43 or 50");
}

// One line for each setting: its name and the values it takes, within 80 columns.
TEST(SettingsTable, HelpListsEverySettingOnALineOfItsOwn) {
    const std::string help = pc::host::settings_help();
    // The whole text is compared, so a new setting or a reworded value has to be entered here too.
    // The values start one space after the longest name, ULVERIN_TRANSCRIPT.
    EXPECT_EQ(help,
              "Settings (environment variables; man gives what each does):\n"
              "  ULVERIN_DISPLAY    auto, tty or none\n"
              "  ULVERIN_SNAPSHOT   a file name ending in .bin, .txt, .ans, .html, .htm or .png\n"
              "  ULVERIN_ROWS       25, 28, 43 or 50\n"
              "  ULVERIN_VIDEO      color, colour or mono\n"
              "  ULVERIN_XMS        a number from 0 to 65535\n"
              "  ULVERIN_DOSVER     a version from 1.00 to 255.99, such as 3.30\n"
              "  ULVERIN_DESQVIEW   0 or 1\n"
              "  ULVERIN_TRANSCRIPT a file name ending in .txt, .ans, .html, .htm or .png\n"
              "  ULVERIN_ICE        0 or 1\n"
              "  ULVERIN_DOTS       8 or 9\n"
              "  ULVERIN_CURSOR     0 or 1\n"
              "  ULVERIN_BAUD       0 (as fast as it goes) or a line's rate from 300 to 115200\n"
              "  ULVERIN_RECORD     a file name ending in .gif\n");
    for (const pc::host::SettingInfo& k : pc::host::setting_table()) {
        // A setting's brief, where it has one, stands in the help in place of its values.
        const std::string values = k.brief ? k.brief : k.values;
        EXPECT_NE(help.find(std::string("\n  ") + k.name), std::string::npos) << k.name;
        EXPECT_NE(help.find(values + "\n"), std::string::npos) << values;
    }
    // Each line is measured without its newline. The last line needs one as well: without it
    // find() gives npos, and adding 1 takes start back to 0.
    size_t start = 0;
    while (start < help.size()) {
        const size_t end = help.find('\n', start);
        EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
        start = end + 1;
    }
}

}  // namespace
