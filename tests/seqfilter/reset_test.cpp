// SEQFILTER_RESET puts every global of the filter, the driver's and both stages', back to
// its value at load, from the middle of a code and of a sequence.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "seqfilter/screen_helpers.h"
#include "support/globals.h"

using namespace sftest;

namespace {

#define GLOBAL(g) TESTUTIL_GLOBAL(g)
const testutil::Global GLOBALS[] = {
    GLOBAL(INHANDLE),      GLOBAL(OUTHANDLE),     GLOBAL(OUTFAILURE),  GLOBAL(INBUF),
    GLOBAL(INCOUNT),       GLOBAL(ANSI_SEQ),      GLOBAL(ANSI_SAVEDX), GLOBAL(ANSI_SAVEDY),
    GLOBAL(ANSI_FG),       GLOBAL(ANSI_BG),       GLOBAL(ANSI_BOLD),   GLOBAL(ANSI_BLINK),
    GLOBAL(ANSI_CONTEXT1), GLOBAL(ANSI_CONTEXT2), GLOBAL(AVT_CMD),     GLOBAL(AVT_DISPLAY),
    GLOBAL(AVT_SLOT),      GLOBAL(AVT_SCROLL),    GLOBAL(AVT_PATTERN),
};
#undef GLOBAL

// Taken before any test runs, while the globals still hold their values at load.
const std::vector<std::string> AT_LOAD = testutil::snapshot(GLOBALS);

struct Dirt {
    const char* name;
    std::string input;  // through FILTER_CHUNK, then left as it stands
};

TEST(SeqfilterReset, EveryGlobalAsAtLoad) {
    const Dirt cases[] = {
        {"colours, a saved cursor, then an open sequence",
         "\x1b[1;5;33;44mab\x1b[3;4Hs\x1b[s\x1b[12;3"},
        {"a pattern being received", std::string("\x16\x19\x05\x19x", 5)},
        {"operands of a go to and of a scroll area",
         std::string("\x16\x08\x05\x16\x0a\x02\x03", 7)},
        {"a clear area waiting for its columns", std::string("\x16\x0c\x1f\x03", 4)},
        {"a repeat waiting for its count", std::string("\x19-", 2)},
    };
    for (const Dirt& k : cases) {
        SCOPED_TRACE(k.name);
        open_view();
        INHANDLE = 5;
        OUTHANDLE = 0;
        std::memcpy(INBUF, k.input.data(), k.input.size());
        INCOUNT = u16(k.input.size());
        FILTER_CHUNK();
        ANSI_CONTEXT1 = 1;
        ANSI_CONTEXT2 = 2;
        SEQFILTER_RESET();
        EXPECT_EQ(testutil::changed(GLOBALS, AT_LOAD), std::vector<std::string>{});
    }
}

}  // namespace
