// The ANSI files of the shared corpus drawn by the reader, side by side with the scene's
// renderer (ansilove, in 8-dot cells, the width and iCE from the file's SAUCE record): the
// cells of the rows both pictures have, one by one; a cell agrees when at most an eighth of
// its pixels differ (two ports of the VGA font differ in a few glyphs). Each file must agree
// on 99% of its cells, but for the cells listed where the peer is wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "out/picture.h"
#include "seqrender/art.h"
#include "support/png_file.h"
#include "support/testutil.h"

namespace {

const char* const PEER = "/usr/bin/ansilove";

using testutil::corpus_dir;

std::vector<std::uint8_t> bytes_of(const std::string& s) {
    return {s.begin(), s.end()};
}

struct Agreement {
    long cells = 0, agree = 0;
    int my_rows = 0, peer_rows = 0;
    std::vector<std::string> first_faults;  // "row,col" of the first disagreeing cells
};

// Where the peer is known to be wrong: (file, row, first column, last column, why).
struct PeerFault {
    const char* file;
    int row, col0, col1;
    const char* why;
};
constexpr const char* NO_ERASE =
    "the peer does not carry out ESC[K: the erased end of the row shows";
constexpr const char* AT_CODE =
    "the peer takes @ and any three bytes for a colour code: an e-mail address loses four "
    "characters and the rest of its row moves left";
const PeerFault PEER_FAULTS[] = {
    {"icy-issue_158.ans", 0, 51, 79, NO_ERASE}, {"icy-issue_158.ans", 1, 55, 79, NO_ERASE},
    {"icy-issue_158.ans", 2, 29, 79, NO_ERASE}, {"icy-issue_158.ans", 24, 57, 79, NO_ERASE},
    {"icy-Members01.pcb", 32, 40, 79, AT_CODE}, {"icy-Members01.pcb", 33, 37, 79, AT_CODE},
    {"icy-Members01.pcb", 35, 39, 79, AT_CODE}, {"icy-Members01.pcb", 36, 37, 79, AT_CODE},
    {"icy-Members01.pcb", 37, 41, 79, AT_CODE}, {"icy-Members01.pcb", 39, 37, 79, AT_CODE},
    {"icy-Members01.pcb", 40, 40, 79, AT_CODE}, {"icy-Members01.pcb", 41, 42, 79, AT_CODE},
};

bool peer_fault(const std::string& file, int row, int col) {
    for (const PeerFault& f : PEER_FAULTS)
        if (file == f.file && row == f.row && col >= f.col0 && col <= f.col1) return true;
    return false;
}

Agreement compare(const std::string& file, const std::string& path) {
    Agreement a;
    const std::string data = testutil::read_file(path);
    const std::vector<std::uint8_t> bytes = bytes_of(data);
    sr::ArtInfo info;
    out::Cells cells;
    std::string err;
    if (!sr::read_art(bytes, file, {}, info, cells, nullptr, 4096, err)) {
        ADD_FAILURE() << file << ": " << err;
        return a;
    }
    out::Image mine;
    if (!out::render_cells(cells, out::PictureOptions{.dots = 8, .ice = info.ice}, mine, err)) {
        ADD_FAILURE() << file << ": " << err;
        return a;
    }

    testutil::TempDir dir;
    testutil::write_file(dir.file(file), data);
    std::vector<std::string> args = {"-b", "8"};
    if (info.sauce && info.sauce->tinfo1 > 0) {
        args.push_back("-c");
        args.push_back(std::to_string(info.sauce->tinfo1));
    }
    if (info.sauce && info.sauce->ice) args.push_back("-i");
    args.insert(args.end(), {"-o", dir.file("peer.png"), dir.file(file)});
    testutil::RunOptions o;
    o.cwd = dir.path();
    const testutil::RunResult r = testutil::run(PEER, args, o);
    EXPECT_EQ(r.exit_code, 0) << file << ": " << r.err;
    int pw = 0, ph = 0;
    std::vector<std::uint8_t> peer;
    if (!testutil::read_png(dir.file("peer.png"), 3, pw, ph, peer, err)) {
        ADD_FAILURE() << file << ": " << err;
        return a;
    }
    const int gh = info.font_height;
    EXPECT_EQ(pw, mine.width) << file;
    a.my_rows = cells.rows;
    a.peer_rows = ph / gh;
    const int rows = std::min(a.my_rows, a.peer_rows);
    const int cols = std::min(pw, mine.width) / 8;
    for (int row = 0; row < rows; row++)
        for (int col = 0; col < cols; col++) {
            int differ = 0;
            for (int y = 0; y < gh; y++)
                for (int x = 0; x < 8; x++) {
                    const size_t pi = (size_t(row * gh + y) * size_t(pw) + size_t(col * 8 + x)) * 3;
                    const size_t mi =
                        (size_t(row * gh + y) * size_t(mine.width) + size_t(col * 8 + x)) * 3;
                    if (peer[pi] != mine.rgb[mi] || peer[pi + 1] != mine.rgb[mi + 1] ||
                        peer[pi + 2] != mine.rgb[mi + 2])
                        differ++;
                }
            if (peer_fault(file, row, col)) continue;
            a.cells++;
            if (differ * 8 <= 8 * gh) {
                a.agree++;
            } else if (a.first_faults.size() < 12) {
                a.first_faults.push_back(std::to_string(row) + "," + std::to_string(col));
            }
        }
    return a;
}

TEST(PeerAnsilove, EveryAnsiFileOfTheCorpusAgreesOnItsCells) {
    ASSERT_TRUE(testutil::file_exists(PEER)) << PEER << " is missing: make deps installs ansilove";
    const std::string corpus = corpus_dir();
    ASSERT_FALSE(corpus.empty()) << "no corpus";
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(corpus + "/ans"))
        files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 22u);
    for (const std::string& f : files) {
        const Agreement a = compare(f, corpus + "/ans/" + f);
        const double pct = a.cells ? 100.0 * double(a.agree) / double(a.cells) : 0;
        std::string faults;
        for (const std::string& c : a.first_faults) faults += " " + c;
        std::printf("%-36s %6.2f%% of %ld cells, rows %d (peer %d)%s\n", f.c_str(), pct, a.cells,
                    a.my_rows, a.peer_rows, faults.c_str());
        EXPECT_GE(pct, 99.0) << f << ": cells that differ:" << faults;
    }
}

}  // namespace
