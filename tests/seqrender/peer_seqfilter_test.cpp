// The AVATAR files of the shared corpus read as art, side by side with the built filter:
// with a form feed put in front of the file, the filter's window (every screen row but the
// first) holds the art's first rows, cell for cell as the eye sees them, for every file that
// fits on the window; the taller icy-Members01.avt draws as its ANSI twin.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "seqrender/art.h"
#include "support/testutil.h"

namespace {

constexpr int COLS = 80;

using testutil::corpus_dir;

bool read(const std::string& name, const std::string& data, sr::ArtInfo& info, out::Cells& cells) {
    const std::vector<std::uint8_t> bytes(data.begin(), data.end());
    std::string err;
    const bool ok = sr::read_art(bytes, name, {}, info, cells, nullptr, 4096, err);
    EXPECT_TRUE(ok) << name << ": " << err;
    return ok;
}

bool blank_glyph(std::uint8_t c) {
    return c == ' ' || c == 0 || c == 0xFF;
}

// Two cells look alike: the same glyph in the same colours; a blank glyph by its background,
// a full block by its foreground.
bool alike(const std::uint8_t* a, const std::uint8_t* b) {
    if (blank_glyph(a[0]) && blank_glyph(b[0])) return (a[1] & 0xF0) == (b[1] & 0xF0);
    if (a[0] == 0xDB && b[0] == 0xDB) return (a[1] & 0x0F) == (b[1] & 0x0F);
    return a[0] == b[0] && a[1] == b[1];
}

// The first cells that do not look alike, as "row,col" of a: a's rows from `from` on, b's
// from its first, as many as both have.
std::string differences(const out::Cells& a, int from, const std::uint8_t* b, int b_rows) {
    std::string out;
    int n = 0;
    for (int r = 0; r + from < a.rows && r < b_rows; r++)
        for (int c = 0; c < COLS; c++)
            if (!alike(a.row(r + from) + c * 2, b + (size_t(r) * COLS + size_t(c)) * 2) && n++ < 10)
                out += " " + std::to_string(r + from) + "," + std::to_string(c);
    return out;
}

TEST(PeerSeqfilter, AvatarFilesDrawAsTheFilterDrawsThemAfterAClear) {
    const std::string corpus = corpus_dir();
    ASSERT_FALSE(corpus.empty()) << "no corpus";
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(corpus + "/avt"))
        files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 10u);
    int fitted = 0;
    for (const std::string& f : files) {
        const std::string data = testutil::read_file(corpus + "/avt/" + f);
        sr::ArtInfo info;
        out::Cells art;
        if (!read(f, data, info, art)) continue;
        EXPECT_EQ(info.kind, sr::Kind::Avatar) << f;
        EXPECT_EQ(info.layout, sr::Layout::Canvas) << f;
        ASSERT_EQ(art.cols, COLS) << f;

        testutil::TempDir dir;
        testutil::write_file(dir.file("art.avt"), "\x0c" + data);
        testutil::RunOptions o;
        o.cwd = dir.path();
        o.env = {"ULVERIN_DISPLAY=none", "ULVERIN_SNAPSHOT=" + dir.file("screen.bin")};
        const testutil::RunResult r =
            testutil::run(testutil::bin("seqfilter"), {"art.avt", "out.txt"}, o);
        ASSERT_EQ(r.exit_code, 0) << f << ": " << r.err;
        const std::string screen = testutil::read_file(dir.file("screen.bin"));
        ASSERT_EQ(screen.size() % (COLS * 2), 0u) << f;
        const int window_rows = int(screen.size() / (COLS * 2)) - 1;
        const auto* window = reinterpret_cast<const std::uint8_t*>(screen.data()) + COLS * 2;

        // A cursor left below the window's foot scrolls it at the filter's next write.
        const int scrolled = std::max(0, info.cursor_row + 1 - window_rows);
        if (art.rows <= window_rows) {
            fitted++;
            EXPECT_EQ(differences(art, scrolled, window, window_rows), "")
                << f << ": cells that differ from the filter's window";
        } else {
            // Taller than the window: the filter shows the art's foot; the art draws as its
            // ANSI twin.
            EXPECT_EQ(f, "icy-Members01.avt");
            EXPECT_EQ(differences(art, scrolled, window, window_rows), "")
                << f << ": cells that differ from the filter's window";
            const std::string twin_name = f.substr(0, f.size() - 4) + ".ans";
            sr::ArtInfo twin_info;
            out::Cells twin;
            if (!read(twin_name, testutil::read_file(corpus + "/ans/" + twin_name), twin_info,
                      twin))
                continue;
            EXPECT_EQ(art.rows, twin.rows) << f;
            EXPECT_EQ(differences(art, 0, twin.bytes.data(), twin.rows), "")
                << f << ": cells that differ from " << twin_name;
        }
    }
    EXPECT_EQ(fitted, 9);
}

}  // namespace
