// VRK_RESET puts every global of the compiler back to its value at load, after a whole
// run has changed them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/str/str.h"
#include "pc/machine.h"
#include "tests/support/globals.h"
#include "tests/support/testutil.h"
#include "tests/vrk/vrk_helpers.h"
#include "tests/vrk/vrk_keys.h"

using namespace vrktest;

namespace {

#define GLOBAL(g) TESTUTIL_GLOBAL(g)
const testutil::Global GLOBALS[] = {
    GLOBAL(SOURCENAME), GLOBAL(SOURCEERROR), GLOBAL(SOURCEBUF),  GLOBAL(SOURCELEN),
    GLOBAL(SOURCEEND),  GLOBAL(SPACESEEN),   GLOBAL(LINEBUF),    GLOBAL(LINEPTR),
    GLOBAL(RECORDBUF),  GLOBAL(RECORDPTR),   GLOBAL(ENTRYCOUNT), GLOBAL(LFENDS),
    GLOBAL(TABLENAME),  GLOBAL(TABLEPATH),   GLOBAL(TEMPPATH),   GLOBAL(OLDTABLE),
    GLOBAL(FILEHANDLE), GLOBAL(TABLEHEADER), GLOBAL(KEYTABLE),
};
#undef GLOBAL

// Taken before any test runs, while the globals still hold their values at load.
const std::vector<std::string> AT_LOAD = testutil::snapshot(GLOBALS);

TEST(VrkReset, EveryGlobalAsAtLoad) {
    testutil::TempDir dir;
    testutil::write_file(dir.file("keys.asc"),
                         "f1 ATDT5551234\r\nnokey here\r\ncTrL+hOmE x\r\nkeypad5 5\r\n");
    pc::init();
    STR_CPY(SOURCENAME, dir.file("KEYS.ASC").c_str());
    STR_CPY(TABLENAME, "KEYS");
    {
        CaptureStdout out;
        READSOURCE();
        NORMALISESOURCE();
        COMPILELINES();
        WRITETABLE();
        out.take();
    }
    ASSERT_EQ(ENTRYCOUNT, 3);
    VRK_RESET();
    EXPECT_EQ(testutil::changed(GLOBALS, AT_LOAD), std::vector<std::string>{});
    // The descriptions in their spelling at load, not in the upper case they were matched in.
    for (size_t i = 0; i < std::size(KEYS); i++) EXPECT_STREQ(KEYTABLE[i].desc, KEYS[i].first);
}

}  // namespace
