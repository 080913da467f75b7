// Snapshots of the shown screen in the four formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "pc/bios.h"
#include "pc/bios/video.h"
#include "pc/desqview.h"
#include "pc/host/display.h"
#include "pc/host/options.h"
#include "pc/host/outputs.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/settings.h"
#include "support/testutil.h"

namespace {

using namespace pc;
using out::SnapshotFormat;

// Each cell is one word, character in the low byte and attribute in the high one, at (row * cols +
// col) * 2: row 1, column 2 of 80 is offset 164. The u8 cast matters where char is signed, since a
// code such as \xC9 would otherwise sign-extend and overwrite the attribute. Nothing stops at the
// right edge, so longer text runs on into the next row.
void put_text(u16 seg, int row, int col, const char* s, u8 attr = 0x07, int cols = 80) {
    for (int i = 0; s[i]; i++)
        ww(seg, u16((row * cols + col + i) * 2), u16(u8(s[i]) | (attr << 8)));
}

class Snapshot : public ::testing::Test {
  protected:
    void SetUp() override {
        // The settings are global and outlive a test, so they go back to the defaults before
        // init() sets the machine up. A test that changes the mode has to call init() again after
        // its change.
        pc::settings() = pc::Settings{};
        init();
    }
    testutil::TempDir dir;
};

TEST_F(Snapshot, FormatFromExtension) {
    struct Case {
        const char* path;
        SnapshotFormat f;
    };
    // Case does not matter, and only a dot in the last path component counts: "dir.txt/x" has no
    // extension of its own.
    const Case cases[] = {
        {"s.bin", SnapshotFormat::Bin},         {"a/b.TXT", SnapshotFormat::Txt},
        {"x.ans", SnapshotFormat::Ans},         {"x.html", SnapshotFormat::Html},
        {"x.htm", SnapshotFormat::Html},        {"x.png", SnapshotFormat::Png},
        {"X.PNG", SnapshotFormat::Png},         {"x.gif", SnapshotFormat::Unknown},
        {"dir.txt/x", SnapshotFormat::Unknown}, {"noext", SnapshotFormat::Unknown},
    };
    for (const Case& c : cases) EXPECT_EQ(out::snapshot_format(c.path), c.f) << c.path;
}

TEST_F(Snapshot, BinIsVideoMemoryByteForByte) {
    struct Case {
        bool mono;
        int rows;
        u16 seg;
    };
    for (Case c :
         {Case{false, 25, COLOR_SEG}, Case{false, 50, COLOR_SEG}, Case{true, 25, MONO_SEG}}) {
        SCOPED_TRACE(c.rows);
        pc::settings().mono = c.mono;
        pc::settings().rows = c.rows;
        init();
        // Two bytes a cell: 4000 bytes for 25 rows, 8000 for 50.
        u32 n = u32(c.rows) * 80 * 2;
        // i * 7 alone repeats every 256 bytes; adding i / 256 makes byte 256 a 1 where byte 0 is
        // 0, so data shifted by a whole block would not match. The 16 bytes past the screen are
        // filled too and must stay out of the file.
        for (u32 i = 0; i < n + 16; i++) wb(c.seg, u16(i), u8(i * 7 + i / 256));
        std::string path = dir.file("s.bin");
        ASSERT_TRUE(host::write_snapshot(path));
        std::string got = testutil::read_file(path);
        ASSERT_EQ(got.size(), n);
        EXPECT_EQ(got, std::string(reinterpret_cast<const char*>(mem_ptr(c.seg, 0)), n));
    }
}

TEST_F(Snapshot, BinOfAnotherPage) {
    bios::set_page(2);
    EXPECT_EQ(host::snapshot_bytes(SnapshotFormat::Bin).size(), 4000u);
    // Page 2 starts at 2000h; the snapshot is that page.
    ww(COLOR_SEG, 0x2000, 0x1F50);
    // The word's low byte comes first, so 0x1F50 reads back as the character 50h, then the
    // attribute 1Fh.
    EXPECT_EQ(host::snapshot_bytes(SnapshotFormat::Bin).substr(0, 2), "\x50\x1F");
}

TEST_F(Snapshot, TextTrimsTrailingBlanksAndShowsGlyphs) {
    put_text(COLOR_SEG, 0, 0, "Hello  world   ");
    // 1Bh has to come out as its arrow glyph, not as an escape, and the closing FFh counts as a
    // blank and is trimmed.
    put_text(COLOR_SEG, 1, 2, "\xC9\xCD\xBB\x1B\xFF");
    put_text(COLOR_SEG, 24, 79, "z");
    std::string path = dir.file("s.txt");
    ASSERT_TRUE(host::write_snapshot(path));
    std::string want = "Hello  world\n  \u2554\u2550\u2557\u2190\n";
    // Blank rows keep their line ends: rows 2 to 23 give 22 empty lines before the one with the z
    // in its last column.
    for (int r = 2; r < 24; r++) want += "\n";
    want += std::string(79, ' ') + "z\n";
    EXPECT_EQ(testutil::read_file(path), want);
}

TEST_F(Snapshot, AnsiCarriesColoursAndReadsAsTheText) {
    put_text(COLOR_SEG, 0, 0, "plain ");
    put_text(COLOR_SEG, 0, 6, "hot", 0x4E);
    put_text(COLOR_SEG, 2, 0, "   ", 0x10);  // blue blanks stay: they are visible
    std::string path = dir.file("s.ans");
    ASSERT_TRUE(host::write_snapshot(path));
    std::string got = testutil::read_file(path);
    // Attributes order the colour bits blue, green, red and ANSI red, green, blue: 0x4E has
    // background 4, which becomes 41, and bright foreground 14, which becomes 93. The blank after
    // "plain" stays because text follows it.
    EXPECT_EQ(got.substr(0, got.find('\n') + 1), "\x1b[0;37;40mplain \x1b[0;93;41mhot\x1b[0m\n");
    // An untouched row is a bare reset. In 0x10 the blue background 1 becomes 44.
    EXPECT_NE(got.find("\n\x1b[0m\n\x1b[0;30;44m   \x1b[0m\n"), std::string::npos);
    std::string plain = std::regex_replace(got, std::regex("\x1b\\[[0-9;]*m"), "");
    EXPECT_EQ(plain.substr(0, 15), "plain hot\n\n   \n");
    EXPECT_EQ(std::count(got.begin(), got.end(), '\n'), 25);
}

TEST_F(Snapshot, HtmlIsAStandalonePageWithEscapedText) {
    // These 17 characters leave 63 blanks in the row, which form the second span. The class
    // numbers follow ANSI order, so background 1 is b4.
    put_text(COLOR_SEG, 0, 0, "<a href=\"x\">&</a>", 0x1F);
    // Bit 7 of 0x8C is the blink; the foreground 12 becomes f9.
    put_text(COLOR_SEG, 1, 0, "\x03", 0x8C);
    std::string path = dir.file("s.html");
    ASSERT_TRUE(host::write_snapshot(path));
    std::string got = testutil::read_file(path);
    EXPECT_EQ(got.substr(0, 15), "<!DOCTYPE html>");
    EXPECT_NE(got.find("<meta charset=\"utf-8\">"), std::string::npos);
    // One block per row, one box per run of one attribute.
    EXPECT_NE(got.find("\n<div><span class=\"f15 b4\">&lt;a href=&quot;x&quot;&gt;&amp;&lt;/a&gt;"
                       "</span><span class=\"f7 b0\">" +
                       std::string(63, ' ') + "</span></div>\n"),
              std::string::npos);
    EXPECT_EQ(got.find("<a href"), std::string::npos);
    EXPECT_NE(got.find("<div><span class=\"f9 b0 blink\">\u2665</span>"), std::string::npos);
    // The classes of the colours in use, and no others.
    for (const char* rule : {".f15 { color: #ffffff; }", ".b4 { background: #0000aa; }",
                             ".f9 { color: #ff5555; }", ".f7 { color: #aaaaaa; }"})
        EXPECT_NE(got.find(rule), std::string::npos) << rule;
    // b1 would be red, which no cell has as its background; it would turn up if attribute numbers
    // were used unconverted.
    EXPECT_EQ(got.find(".b1 "), std::string::npos);
    std::regex row("<div><span[^\n]*</span></div>\n");
    EXPECT_EQ(std::distance(std::sregex_iterator(got.begin(), got.end(), row), {}), 25);
    EXPECT_EQ(got.substr(got.size() - 23), "</div>\n</body>\n</html>\n");
}

TEST_F(Snapshot, HtmlOfTheMonoScreenUnderlines) {
    pc::settings().mono = true;
    init();
    // On the mono screen foreground 1 means underlined in the normal colour, hence f7 and not a
    // blue; 0x70 is reverse video.
    put_text(MONO_SEG, 0, 0, "u", 0x01);
    put_text(MONO_SEG, 0, 1, "r", 0x70);
    std::string got = host::snapshot_bytes(SnapshotFormat::Html);
    EXPECT_NE(got.find("<div><span class=\"f7 b0 underline\">u</span><span class=\"f0 b7\">r"),
              std::string::npos);
}

TEST_F(Snapshot, ShowsTheDesqviewBufferInUse) {
    pc::settings().desqview = true;
    init();
    Far b = bios::desqview_shadow(Far{COLOR_SEG, 0});
    put_text(b.seg, 0, 0, "shadow");
    // Different words at the same place tell which of the two buffers was read.
    put_text(COLOR_SEG, 0, 0, "real");
    EXPECT_EQ(host::snapshot_bytes(SnapshotFormat::Txt).substr(0, 7), "shadow\n");
}

TEST_F(Snapshot, ErrorsNameTheFile) {
    std::string err;
    EXPECT_FALSE(host::write_snapshot(dir.file("s.gif"), &err));
    EXPECT_EQ(err, "snapshot " + dir.file("s.gif") +
                       ": unknown format (use .bin, .txt, .ans, .html or .png)");
    // A refused format leaves no file behind.
    EXPECT_FALSE(testutil::file_exists(dir.file("s.gif")));
    // Emptied so that the next checks cannot pass on the previous message.
    err.clear();
    std::string missing = dir.file("no/such/dir/s.txt");
    EXPECT_FALSE(host::write_snapshot(missing, &err));
    EXPECT_NE(err.find(missing), std::string::npos);
    EXPECT_NE(err.find("No such file"), std::string::npos);
    // A picture too.
    err.clear();
    missing = dir.file("no/such/dir/s.png");
    EXPECT_FALSE(host::write_snapshot(missing, &err));
    EXPECT_EQ(err, "snapshot " + missing + ": No such file or directory");
}

TEST_F(Snapshot, WrittenAtDetachWhenHeadless) {
    pc::host::host_options() = pc::host::HostOptions{};
    pc::host::host_options().display = pc::host::DisplayMode::None;
    pc::host::host_options().snapshot = dir.file("end.txt");
    put_text(COLOR_SEG, 3, 1, "bye");
    host::outputs_start();
    // The file is read only after this call, which has to have written the snapshot even with no
    // display.
    host::outputs_finish();
    std::string got = testutil::read_file(dir.file("end.txt"));
    // Three empty rows, then one blank for column 1: 8 bytes with the line end.
    EXPECT_EQ(got.substr(0, 8), "\n\n\n bye\n");
}

}  // namespace
