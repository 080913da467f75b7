// The rows the screen writers hand to the row sink: each row that scrolls off the top of the
// window, in order, and every row of the window when the whole window is cleared, then the
// end of the page; nothing for a partial clear, and the one-go drawing across rows declines
// while the sink listens, so that no scrolled row is skipped.
#include "pc/bios/rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/scrl/scrl.h"
#include "lib/video/vidint.h"
#include "support/row_recorder.h"
#include "video/vidtest.h"

namespace {

using Recorder = testutil::RowRecorder;

class RowSinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        vt::boot();
        WINDOW_(1, 1, 0, 24, 79);
        for (int r = 0; r < 25; ++r) vt::put_text(r, 0, "row " + std::to_string(r));
        pc::bios::set_row_sink(&rec);
    }
    void TearDown() override { pc::bios::set_row_sink(nullptr); }
    static std::vector<std::string> rows(int from, int to) {
        std::vector<std::string> v;
        for (int r = from; r <= to; ++r) v.push_back("row " + std::to_string(r));
        return v;
    }
    Recorder rec;
};

TEST_F(RowSinkTest, ScrollsHandOverEachLeavingRowInOrder) {
    struct Case {
        u32 k;
        std::vector<std::string> want;
    };
    std::vector<std::string> all = rows(1, 24);
    std::vector<std::string> past = all;
    for (int i = 0; i < 6; ++i) past.push_back("");  // the blanks that came in at the bottom
    for (const Case& c :
         std::vector<Case>{{1, rows(1, 1)}, {5, rows(1, 5)}, {24, all}, {30, past}}) {
        SCOPED_TRACE(c.k);
        SetUp();
        vid::scroll_up(c.k);
        EXPECT_EQ(rec.events, c.want);
        EXPECT_EQ(rec.last.top, 1);
        EXPECT_EQ(rec.last.bottom, 24);
        // The window is scrolled as it is without a sink.
        if (c.k < 24) {
            EXPECT_EQ(vt::row(1), "row " + std::to_string(1 + c.k));
        }
        EXPECT_EQ(vt::row(0), "row 0");
        rec.events.clear();
    }
}

TEST_F(RowSinkTest, TextRunningOffTheBottomHandsOverTheRowsItPushesOff) {
    VIDEO.XPOS = 0;
    VIDEO.YPOS = 23;
    // Three rows' worth of text from the window's last row: through the drawing across rows
    // it would be placed in one go; with the sink listening it declines.
    std::string text(240, 'x');
    EXPECT_EQ(vid::draw_rows(reinterpret_cast<const u8*>(text.data()), u16(text.size())), 0);
    WRTSTR(text.c_str());
    // Two scrolls: the cursor wraps past the last row without one.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"row 1", "row 2"}));
}

TEST_F(RowSinkTest, ALineEndAfterAWrapAtTheBottomHandsOverBothRows) {
    // The cursor below the last row after a wrap there: with the sink listening the CR and
    // the LF are not taken at once, and one after the other hand over a row each.
    VIDEO.XPOS = 0;
    VIDEO.YPOS = 24;
    EXPECT_FALSE(vid::line_end_after_wrap());
    EXPECT_TRUE(rec.events.empty());
    EXPECT_EQ(VIDEO.YPOS, 24);
    vid::line_end(0x0D);
    vid::line_end(0x0A);
    EXPECT_EQ(rec.events, rows(1, 2));
    EXPECT_EQ(vt::row(22), "row 24");
    EXPECT_EQ(VIDEO.YPOS, 23);
}

TEST_F(RowSinkTest, ClearsOfTheWholeWindowEndAPage) {
    WINCLS();
    std::vector<std::string> want = rows(1, 24);
    want.push_back("|");
    EXPECT_EQ(rec.events, want);
    EXPECT_EQ(vt::row(0), "row 0");
    EXPECT_EQ(vt::row(1), "");

    // From the window's first cell the clear to the end of the screen clears all of it.
    for (int r = 1; r < 25; ++r) vt::put_text(r, 0, "row " + std::to_string(r));
    rec.events.clear();
    WINGOTOXY(0, 0);
    WINCLRTOENDOFSCRN();
    EXPECT_EQ(rec.events, want);

    // From anywhere else it is a change in place: nothing leaves.
    for (int r = 1; r < 25; ++r) vt::put_text(r, 0, "row " + std::to_string(r));
    rec.events.clear();
    WINGOTOXY(3, 0);
    WINCLRTOENDOFSCRN();
    WINGOTOXY(0, 5);
    WINCLRTOENDOFSCRN();
    EXPECT_TRUE(rec.events.empty());
}

TEST_F(RowSinkTest, TheScrollBackStoreStillGetsItsRows) {
    ASSERT_NE(MAKSCRLBAKBUF(16), 0);
    SCRL.ENABLED = 1;
    vid::scroll_up(3);
    EXPECT_EQ(rec.events, rows(1, 3));
    EXPECT_EQ(SCRL.LINES, 3);
    EXPECT_EQ(pc::rb(SCRL.SEG, 2 * 80 * 2 + 8), '3');
    CLOSESCRLBAKBUF();
}

TEST(RowSinkOff, NothingListensNothingIsHandedOver) {
    vt::boot();
    WINDOW_(1, 1, 0, 24, 79);
    Recorder rec;  // never installed
    vid::scroll_up(3);
    WINCLS();
    EXPECT_FALSE(pc::bios::rows_listened());
    EXPECT_TRUE(rec.events.empty());
    VIDEO.YPOS = 23;
    std::string text(240, 'x');
    EXPECT_GT(vid::draw_rows(reinterpret_cast<const u8*>(text.data()), u16(text.size())), 0);
    // A display that refreshes could see the screen between a CR and an LF: the two are
    // then not taken at once.
    VIDEO.XPOS = 0;
    VIDEO.YPOS = 24;
    pc::bios::g_sink_tap.listening = true;
    EXPECT_FALSE(vid::line_end_after_wrap());
    pc::bios::g_sink_tap.listening = false;
    EXPECT_TRUE(vid::line_end_after_wrap());
    EXPECT_EQ(VIDEO.YPOS, 23);
}

}  // namespace
