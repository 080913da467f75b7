// The .png transcript of the built seqfilter on real art from the shared corpus, held to
// small references in tests/pc/corpus_pictures/:
//   NAME.rows.txt   the picture's size and cell, then the FNV-1a hash of each pixel row's RGB
//   NAME.cells.png  the picture with each cell reduced to its mean colour (a thumbnail to
//                   look at, and what says which cells differ)
// Every run leaves the full-size pictures in /tmp/corpus-pictures/ to look at.
// After a change that is meant to alter the pictures, look at those, then rewrite the
// references with
//   ULV_UPDATE_REFERENCE=1 ctest --test-dir BUILD -R CorpusPicture
// (the tests skip, saying what they wrote), and commit the references, not the pictures.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "picture_reference.h"
#include "support/testutil.h"

namespace {

using picref::Picture;
using picref::u32;
using picref::u8;

constexpr int COLS = 80;
constexpr int GLYPH = 16;  // the 25-row screen's glyph height
const std::string SHOWN = "/tmp/corpus-pictures";

using testutil::corpus_dir;

bool updating() {
    const char* u = std::getenv("ULV_UPDATE_REFERENCE");
    return u && std::string(u) == "1";
}

std::string reference(const std::string& name, const std::string& suffix) {
    return testutil::source_path("tests/pc/corpus_pictures/" + name + suffix);
}

u32 fnv1a(const u8* p, size_t n) {
    u32 h = 2166136261u;
    for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 16777619u;
    return h;
}

std::vector<u32> row_hashes(const Picture& pic) {
    std::vector<u32> out;
    const size_t stride = size_t(pic.width) * 3;
    for (int y = 0; y < pic.height; y++) out.push_back(fnv1a(&pic.rgb[size_t(y) * stride], stride));
    return out;
}

// Each cell of cw x ch pixels as one pixel of its mean colour (rounded).
Picture cell_means(const Picture& pic, int cw, int ch) {
    Picture m;
    m.width = pic.width / cw;
    m.height = pic.height / ch;
    m.rgb.resize(size_t(m.width) * size_t(m.height) * 3);
    const unsigned n = unsigned(cw * ch);
    for (int r = 0; r < m.height; r++)
        for (int c = 0; c < m.width; c++)
            for (int k = 0; k < 3; k++) {
                unsigned sum = 0;
                for (int y = 0; y < ch; y++)
                    for (int x = 0; x < cw; x++)
                        sum +=
                            pic.rgb[(size_t(r * ch + y) * size_t(pic.width) + size_t(c * cw + x)) *
                                        3 +
                                    size_t(k)];
                m.rgb[(size_t(r) * size_t(m.width) + size_t(c)) * 3 + size_t(k)] =
                    u8((sum + n / 2) / n);
            }
    return m;
}

bool write_rgb_png(const std::string& path, const Picture& pic, std::string& err) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = png_uint_32(pic.width);
    img.height = png_uint_32(pic.height);
    img.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&img, path.c_str(), 0, pic.rgb.data(), 0, nullptr)) {
        err = path + ": " + img.message;
        return false;
    }
    return true;
}

std::string hex6(u32 v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%06X", unsigned(v));
    return buf;
}

// The size line of NAME.rows.txt.
std::string size_line(const Picture& pic, int cw) {
    return std::to_string(pic.width) + "x" + std::to_string(pic.height) + ", cells " +
           std::to_string(cw) + "x" + std::to_string(GLYPH);
}

// The art copied beside the run (the corpus is read-only), filtered with a .png transcript;
// the decoded picture, also kept as SHOWN/NAME.png.
Picture transcript_of(const std::string& sub, const std::string& name) {
    Picture pic;
    const std::string corpus = corpus_dir();
    if (corpus.empty()) {
        ADD_FAILURE() << "no corpus";
        return pic;
    }
    const std::string art = corpus + "/" + sub + "/" + name;
    if (!testutil::file_exists(art)) {
        ADD_FAILURE() << art << " is not in the corpus";
        return pic;
    }
    testutil::TempDir dir;
    const std::string input = "art." + sub;
    testutil::write_file(dir.file(input), testutil::read_file(art));
    testutil::RunOptions o;
    o.cwd = dir.path();
    // The screen and the pictures as they are by default, whatever the caller's settings.
    o.env = {"ULVERIN_DISPLAY=none", "ULVERIN_TRANSCRIPT=" + dir.file("t.png"),
             "ULVERIN_ROWS=",        "ULVERIN_VIDEO=",
             "ULVERIN_DOTS=",        "ULVERIN_ICE=",
             "ULVERIN_SNAPSHOT="};
    const testutil::RunResult r = testutil::run(testutil::bin("seqfilter"), {input, "out.txt"}, o);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string err;
    if (!picref::read_png(dir.file("t.png"), pic, err)) {
        ADD_FAILURE() << name << ": transcript not read: " << err;
        return Picture{};
    }
    std::error_code ec;
    std::filesystem::create_directories(SHOWN, ec);
    std::filesystem::copy_file(dir.file("t.png"), SHOWN + "/" + name + ".png",
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) ADD_FAILURE() << "cannot keep " << SHOWN << "/" << name << ".png: " << ec.message();
    return pic;
}

// The picture against NAME's references, or the references written when updating.
void hold_to_reference(const std::string& name, const Picture& pic) {
    ASSERT_GT(pic.width, 0);
    ASSERT_EQ(pic.width % COLS, 0) << "not " << COLS << " columns wide: " << pic.width;
    ASSERT_EQ(pic.height % GLYPH, 0) << "not rows of " << GLYPH << ": " << pic.height;
    const int cw = pic.width / COLS;
    const std::vector<u32> rows = row_hashes(pic);
    const Picture means = cell_means(pic, cw, GLYPH);
    const std::string rows_file = reference(name, ".rows.txt");
    const std::string cells_file = reference(name, ".cells.png");

    if (updating()) {
        std::string text = size_line(pic, cw) + "\n";
        for (u32 h : rows) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%08x\n", unsigned(h));
            text += buf;
        }
        testutil::write_file(rows_file, text);
        std::string err;
        ASSERT_TRUE(write_rgb_png(cells_file, means, err)) << err;
        GTEST_SKIP() << "reference written: " << rows_file << ", " << cells_file;
    }

    const std::string hint = "\n(the picture is " + SHOWN + "/" + name +
                             ".png; ULV_UPDATE_REFERENCE=1 rewrites the reference)";
    std::ifstream in(rows_file);
    ASSERT_TRUE(in) << "no reference " << rows_file << hint;
    std::string want_size;
    std::getline(in, want_size);
    std::vector<u32> want_rows;
    for (std::string line; std::getline(in, line);)
        want_rows.push_back(u32(std::stoul(line, nullptr, 16)));
    Picture want_means;
    std::string err;
    ASSERT_TRUE(picref::read_png(cells_file, want_means, err)) << err << hint;
    // A picture of another size is compared as far as both reach: where the rows part says
    // what was lost or added.
    EXPECT_EQ(size_line(pic, cw), want_size) << hint;
    ASSERT_EQ(means.width, want_means.width) << hint;
    ASSERT_EQ(want_rows.size(), size_t(want_means.height) * GLYPH)
        << rows_file << " and " << cells_file << " do not match";
    const size_t common = std::min(rows.size(), want_rows.size());
    // Pixel rows that differ, by row of cells and its scan lines.
    std::ostringstream diff;
    int bad_rows = 0, bad_text_rows = 0;
    for (size_t r = 0; r * GLYPH < common; r++) {
        std::string lines;
        for (size_t l = 0; l < size_t(GLYPH); l++) {
            if (rows[r * GLYPH + l] == want_rows[r * GLYPH + l]) continue;
            bad_rows++;
            size_t end = l;
            while (end + 1 < size_t(GLYPH) &&
                   rows[r * GLYPH + end + 1] != want_rows[r * GLYPH + end + 1])
                end++;
            bad_rows += int(end - l);
            lines += (lines.empty() ? "" : ", ") + std::to_string(l) +
                     (end > l ? "-" + std::to_string(end) : "");
            l = end;
        }
        if (!lines.empty() && bad_text_rows++ < 8)
            diff << "\n  row " << r << " of cells (pixel rows from " << r * GLYPH << "): lines "
                 << lines;
    }
    if (bad_text_rows > 8) diff << "\n  and " << bad_text_rows - 8 << " more rows of cells";
    // Cells whose mean colour differs.
    int bad_cells = 0;
    for (int r = 0; size_t(r) * GLYPH < common; r++)
        for (int c = 0; c < means.width; c++)
            if (means.at(c, r) != want_means.at(c, r)) {
                if (bad_cells++ < 12)
                    diff << "\n  cell at row " << r << ", column " << c << ": mean "
                         << hex6(means.at(c, r)) << ", expected " << hex6(want_means.at(c, r));
            }
    if (bad_cells > 12) diff << "\n  and " << bad_cells - 12 << " more cells";
    if (bad_rows && !bad_cells) diff << "\n  (every cell's mean colour is right: a glyph's shape)";
    EXPECT_EQ(bad_rows, 0) << name << " differs from its reference in " << bad_rows
                           << " pixel rows, " << bad_cells
                           << " cells with another mean colour:" << diff.str() << hint;
}

// Rows of art that scroll off the top go into the picture: it is taller than the screen.
TEST(CorpusPicture, TallAnsiArtWholeAsItScrolledThrough) {
    if (corpus_dir().empty()) GTEST_SKIP() << "no corpus (ULV_CORPUS names one)";
    const Picture pic = transcript_of("ans", "icy-NAUWH-VN.ANS");
    EXPECT_GT(pic.height, 25 * GLYPH) << "the art no longer scrolls";
    hold_to_reference("icy-NAUWH-VN.ANS", pic);
}

TEST(CorpusPicture, AvatarArt) {
    if (corpus_dir().empty()) GTEST_SKIP() << "no corpus (ULV_CORPUS names one)";
    const Picture pic = transcript_of("avt", "icy-Members01.avt");
    EXPECT_GT(pic.height, 25 * GLYPH) << "the art no longer scrolls";
    hold_to_reference("icy-Members01.avt", pic);
}

// The corpus holds one piece in both codes: its ANSI form draws what its AVATAR form draws,
// row for row. (The ANSI file ends in a line break and a bare end-of-file byte, which shows
// as a glyph on one row more.)
TEST(CorpusPicture, TheSameArtInAnsiAndAvatarDrawsTheSame) {
    if (corpus_dir().empty()) GTEST_SKIP() << "no corpus (ULV_CORPUS names one)";
    const Picture ans = transcript_of("ans", "icy-Members01.ans");
    const Picture avt = transcript_of("avt", "icy-Members01.avt");
    ASSERT_GT(avt.height, 25 * GLYPH);
    ASSERT_EQ(ans.width, avt.width);
    ASSERT_EQ(ans.height, avt.height + GLYPH);
    const int cw = avt.width / COLS;
    for (int y = 0; y < avt.height; y++)
        for (int x = 0; x < avt.width; x++)
            if (ans.at(x, y) != avt.at(x, y)) {
                ADD_FAILURE() << "first difference in the cell at row " << y / GLYPH << ", column "
                              << x / cw << ": pixel (" << x << ", " << y << ") is "
                              << hex6(ans.at(x, y)) << " in the ANSI form, " << hex6(avt.at(x, y))
                              << " in the AVATAR form (pictures in " << SHOWN << ")";
                return;
            }
}

}  // namespace
