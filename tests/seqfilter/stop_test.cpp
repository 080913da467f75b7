// A stop request that comes while the filter draws takes effect within one drawn row, for
// text and for repeats and patterns alike: Ctrl-C is pressed from the display's frame, in
// the middle of the drawing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/startup/startup.h"
#include "pc/bios/sink.h"
#include "seqfilter/screen_helpers.h"

using namespace sftest;

namespace {

// The window position of the text cursor as a count of cells from its top-left corner.
int cursor_cells() {
    return VIDEO.YPOS * VIDEO.COLS + VIDEO.XPOS;
}

// Presses Ctrl-C at the first frame the display is asked for, and keeps where the cursor
// stood then.
class CtrlCAtFirstFrame : public pc::bios::VideoSink {
  public:
    void frame_due() override {
        if (pressed_) return;
        pressed_ = true;
        at_ = cursor_cells();
        CTRL_C_FLG = 1;
    }
    void flush() override {}
    void bell() override {}
    bool pressed() const { return pressed_; }
    int at() const { return at_; }

  private:
    bool pressed_ = false;
    int at_ = 0;
};

std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s.push_back(char(b));
    return s;
}

struct StopCase {
    const char* name;
    std::string input;  // drawn from the window's top-left corner, scrolling nothing
    int cells;          // how many it draws without a stop
};

TEST(FilterStop, TakesEffectWithinOneDrawnRow) {
    const StopCase cases[] = {
        {"a stretch of text", std::string(1500, 't'), 1500},
        {"a repeat", bytes({0x19, 'r', 255}), 255},
        {"a pattern drawn from copies of one repetition",
         bytes({0x16, 0x19, 3, 'A', 'B', 'C', 255}), 765},
        {"a pattern with a new attribute in each repetition",
         bytes({0x16, 0x19, 8, 0x16, 0x01, 0x1E, 'a', 'b', 0x16, 0x01, 0x1F, 'c', 'd', 255}), 1020},
        {"a pattern whose repetition holds more than the characters gathered at a time",
         bytes({0x16, 0x19, 9, 0x19, 'x', 255, 0x19, 'y', 255, 0x19, 'z', 255, 2}), 1530},
    };
    for (const StopCase& k : cases) {
        SCOPED_TRACE(k.name);
        open_view();
        WINCLS();
        CtrlCAtFirstFrame sink;
        pc::bios::set_video_sink(&sink);
        pc::bios::sink_listen(true);
        std::memcpy(INBUF, k.input.data(), k.input.size());
        INCOUNT = u16(k.input.size());
        FILTER_CHUNK();
        pc::bios::sink_listen(false);
        pc::bios::set_video_sink(nullptr);
        CTRL_C_FLG = 0;
        ASSERT_TRUE(sink.pressed());
        EXPECT_LT(cursor_cells(), k.cells);
        EXPECT_LE(cursor_cells() - sink.at(), VIDEO.COLS);
    }
}

}  // namespace
