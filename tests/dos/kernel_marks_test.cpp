// Read marks: the host names a place in the file the program reads; the program's take()
// stops short of it and, asked from it, tells the host once.
#include <gtest/gtest.h>

#include <string>

#include "dos/kernel_fixture.h"
#include "pc/dos/marks.h"
#include "pc/host/input.h"

namespace {

// Marks every regular file it is asked about at one offset; counts what it hears.
struct TestMarks : dos::ReadMarks {
    std::int64_t offset = -1;
    int asked = 0, reached_count = 0, started = 0;
    void machine_started() override { started++; }
    std::int64_t mark_of(const dos::HostFile&) override {
        asked++;
        return offset;
    }
    void reached() override { reached_count++; }
};

class ReadMarkTest : public KernelTest {
  protected:
    void SetUp() override {
        dos::set_read_marks(&marks);
        KernelTest::SetUp();
        put("ART.ANS", std::string(100, 'a'));
    }
    void TearDown() override { dos::set_read_marks(&pc::host::input_marks()); }
    TestMarks marks;
};

TEST_F(ReadMarkTest, TakeStopsShortOfTheMarkThenTellsTheHostOnce) {
    marks.offset = 40;
    const u16 h = open_ok("ART.ANS", 0);
    EXPECT_EQ(marks.asked, 1);
    char buf[64];
    ASSERT_EQ(dos::read(h, buf, 64).ax, 64);
    EXPECT_EQ(dos::take(buf, 64), 40);
    EXPECT_EQ(dos::take(buf + 10, 54), 30);
    EXPECT_EQ(marks.reached_count, 0);
    EXPECT_EQ(dos::take(buf + 40, 24), 24);
    EXPECT_EQ(marks.reached_count, 1);
    EXPECT_EQ(dos::take(buf + 40, 24), 24);
    // Read again from the start, the mark is not told again.
    ASSERT_FALSE(dos::seek(h, 0, 0, 0).cf);
    ASSERT_EQ(dos::read(h, buf, 64).ax, 64);
    EXPECT_EQ(dos::take(buf, 64), 64);
    EXPECT_EQ(marks.reached_count, 1);
    EXPECT_EQ(dos::take(buf, 0), 0);
}

TEST_F(ReadMarkTest, TheReadThatCoversTheMarkPlacesIt) {
    struct Case {
        const char* name;
        std::int64_t mark;
        u16 seek_to, count;  // the read that is looked at
        int before;          // take() from the buffer's start: bytes before the mark
    } cases[] = {
        {"mark in a later read", 70, 0, 64, 64},
        {"mark at the read's first byte", 64, 64, 36, 0},
        {"mark at the read's last byte", 63, 0, 64, 63},
        {"after a seek", 90, 80, 20, 10},
        {"a read past it", 10, 50, 50, 50},
        {"a mark past the end", 100, 64, 64, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pc::init();
        marks = TestMarks{};
        marks.offset = c.mark;
        const u16 h = open_ok("ART.ANS", 0);
        char buf[64];
        ASSERT_FALSE(dos::seek(h, 0, 0, c.seek_to).cf);
        const u16 got = dos::read(h, buf, c.count).ax;
        const u16 want = c.before ? u16(c.before) : got;
        EXPECT_EQ(dos::take(buf, got), want);
        EXPECT_EQ(marks.reached_count, c.before == 0 ? 1 : 0);
        dos::close(h);
    }
}

// The program read on before it came to the mark: it is forgotten, never told late.
TEST_F(ReadMarkTest, AReadOnBeforeTheMarkForgetsIt) {
    marks.offset = 40;
    const u16 h = open_ok("ART.ANS", 0);
    char buf[64];
    ASSERT_EQ(dos::read(h, buf, 64).ax, 64);
    ASSERT_EQ(dos::read(h, buf, 64).ax, 36);
    EXPECT_EQ(dos::take(buf, 36), 36);
    EXPECT_EQ(dos::take(buf + 40, 10), 10);
    EXPECT_EQ(marks.reached_count, 0);
}

TEST_F(ReadMarkTest, OnlyFilesOpenedForReadingAreAsked) {
    marks.offset = 0;
    const u16 w = open_ok("ART.ANS", 1);
    EXPECT_EQ(marks.asked, 0);
    dos::close(w);
    const dos::Res c = dos::create("NEW.TXT", 0);
    ASSERT_FALSE(c.cf);
    EXPECT_EQ(marks.asked, 0);
    dos::close(c.ax);
    dos::close(open_ok("NUL", 0));  // a device
    EXPECT_EQ(marks.asked, 0);
    dos::close(open_ok("ART.ANS", 2));
    EXPECT_EQ(marks.asked, 1);
    // A fresh machine tells the host, and forgets a mark not yet reached.
    const int started = marks.started;
    const u16 h = open_ok("ART.ANS", 0);
    char buf[8];
    ASSERT_EQ(dos::read(h, buf, 8).ax, 8);
    pc::init();
    EXPECT_EQ(marks.started, started + 1);
    EXPECT_EQ(dos::take(buf, 8), 8);
    EXPECT_EQ(marks.reached_count, 0);
}

}  // namespace
