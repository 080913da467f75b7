// The seqfilter fuzz target runs every input in one process, on a machine it sets up again
// for each pass. After inputs that move the cursor, colour, clear and scroll the screen,
// leave codes and sequences open, narrow the window and write the output file, the machine
// set up again for a screen is the one set up for it first: the whole memory (but the BIOS
// clock, which the tick advances), the library's records, the filter's globals and the
// handle the next file gets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "fuzz/seqfilter_target.h"
#include "lib/scrl/scrl.h"
#include "support/globals.h"
#include "support/testutil.h"

namespace {

#define GLOBAL(g) TESTUTIL_GLOBAL(g)
const testutil::Global GLOBALS[] = {
    GLOBAL(VIDEO),       GLOBAL(WINDOW),      GLOBAL(LASTYPOS),      GLOBAL(SAVELASTYPOS),
    GLOBAL(BLINKBIT),    GLOBAL(DVFLAG),      GLOBAL(DVOFS),         GLOBAL(DVSEG),
    GLOBAL(SAVEDROWS),   GLOBAL(SAVEDMODE),   GLOBAL(SCRL),          GLOBAL(DOSERROR),
    GLOBAL(INHANDLE),    GLOBAL(OUTHANDLE),   GLOBAL(INCOUNT),       GLOBAL(ANSI_SEQ),
    GLOBAL(ANSI_SAVEDX), GLOBAL(ANSI_SAVEDY), GLOBAL(ANSI_FG),       GLOBAL(ANSI_BG),
    GLOBAL(ANSI_BOLD),   GLOBAL(ANSI_BLINK),  GLOBAL(ANSI_CONTEXT1), GLOBAL(ANSI_CONTEXT2),
    GLOBAL(AVT_CMD),     GLOBAL(AVT_DISPLAY), GLOBAL(AVT_SLOT),      GLOBAL(AVT_SCROLL),
    GLOBAL(AVT_PATTERN),
};
#undef GLOBAL

// The BIOS clock's count and midnight flag: the tick moves them between any two set-ups.
constexpr u32 CLOCK_FROM = 0x400 + pc::bios::bda::TIMER_COUNT;
constexpr u32 CLOCK_END = 0x400 + pc::bios::bda::MIDNIGHT + 1;

struct Machine {
    std::vector<u8> ram;
    std::vector<std::string> globals;
    u16 next_handle = 0;
};

// The handle a file created now gets (the file is gone again after).
u16 next_handle(const std::string& dir) {
    const std::string path = dir + "/probe.txt";
    const u16 h = FILECREATE(path.c_str(), 0);
    if (h) FILECLOSE(h);
    unlink(path.c_str());
    return h;
}

Machine set_up(const sffuzz::ScreenSetup& s, const std::string& dir) {
    sffuzz::open_view(s);
    Machine m;
    m.globals = testutil::snapshot(GLOBALS);
    m.next_handle = next_handle(dir);
    m.ram.assign(pc::RAM, pc::RAM + sizeof pc::RAM);
    return m;
}

// The names of the globals whose bytes differ between two set-ups.
std::vector<std::string> changed(const std::vector<std::string>& a,
                                 const std::vector<std::string>& b) {
    std::vector<std::string> out;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i] != b[i]) out.push_back(GLOBALS[i].name);
    return out;
}

// The addresses where two memories differ, the BIOS clock aside (the first few).
std::vector<u32> differences(const std::vector<u8>& a, const std::vector<u8>& b) {
    std::vector<u32> out;
    for (u32 i = 0; i < a.size() && out.size() < 8; i++)
        if (a[i] != b[i] && !(i >= CLOCK_FROM && i < CLOCK_END)) out.push_back(i);
    return out;
}

// Inputs that change much: every screen and chunk size is chosen by the first byte.
std::vector<std::string> inputs() {
    std::vector<std::string> v = {
        // ANSI: clear, colours, moves, saved cursor, line erase, a scroll of the whole
        // screen, then a sequence left open.
        "\x1b[2J\x1b[1;5;33;44mhello\x1b[10;5Hx\x1b[s\x1b[K\x1b[u\x1b[0;7m\x1b[5A\x1b[3B"
        "\x1b[4C\x1b[2D" +
            std::string(80, '\n') + "end\x1b[12;",
        // AVATAR: attribute, go to, repeat, clear, a pattern, a scroll area and a clear
        // area, then a repeat waiting for its count.
        std::string("\x16\x01\x1f"
                    "ab\x16\x08\x05\x0a"
                    "c\x19x\x28\x0c\x16\x01\x4e"
                    "d\x16\x19\x03"
                    "abc\x05\x16\x0a\x02\x03\x04\x05\x06\x16\x0c\x1f\x03\x04"
                    "e\x19"),
    };
    std::mt19937 rng(22);
    std::string noise;
    for (int i = 0; i < 20000; i++) noise.push_back(char(rng() % 4 ? rng() % 0x20 + 0x0C : rng()));
    v.push_back(noise);
    const std::string corpus = testutil::corpus_dir();
    if (!corpus.empty())
        for (const auto& e : std::filesystem::recursive_directory_iterator(corpus)) {
            if (!e.is_regular_file() || e.path().extension() == ".tsv") continue;
            std::string bytes = testutil::read_file(e.path().string());
            v.push_back(bytes.substr(0, 5000));
            if (v.size() >= 12) break;
        }
    return v;
}

TEST(SeqfilterFuzzMachine, SetUpAgainAfterInputsIsTheFirstSetUp) {
    const testutil::TempDir tmp;
    const std::string& dir = tmp.path();
    std::vector<Machine> first;
    for (const auto& s : sffuzz::SETUPS) first.push_back(set_up(s, dir));

    constexpr unsigned PICKS = sffuzz::SETUP_COUNT * (sizeof sffuzz::CHUNKS / sizeof(u16));
    const std::vector<std::string> in = inputs();
    for (size_t k = 0; k < in.size(); k++) {
        for (unsigned pick = 0; pick < PICKS; pick++) {
            std::string bytes = char(pick) + in[k];
            sffuzz::test_one_input(reinterpret_cast<const u8*>(bytes.data()), bytes.size());
        }
        // The state one input leaves, before the next set-up: dirty on purpose.
        for (unsigned i = 0; i < sffuzz::SETUP_COUNT; i++) {
            SCOPED_TRACE(testing::Message() << "input " << k << ", screen " << i);
            const Machine again = set_up(sffuzz::SETUPS[i], dir);
            EXPECT_EQ(differences(first[i].ram, again.ram), std::vector<u32>{});
            EXPECT_EQ(changed(first[i].globals, again.globals), std::vector<std::string>{});
            EXPECT_EQ(again.next_handle, first[i].next_handle);
            // Leave this screen's machine dirty for the next one's set-up.
            const std::string dirt = in[k].substr(0, 3000);
            std::memcpy(INBUF, dirt.data(), dirt.size() < INBUF_SIZE ? dirt.size() : INBUF_SIZE);
            INCOUNT = u16(dirt.size() < INBUF_SIZE ? dirt.size() : INBUF_SIZE);
            OUTHANDLE = 0;
            FILTER_CHUNK();
        }
    }
}

}  // namespace
