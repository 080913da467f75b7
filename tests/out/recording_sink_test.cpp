// A recording into a sink its caller owns: the GIF's bytes all reach the sink, and a sink
// that refuses them fails the recording with a reason that names no file.
#include <gtest/gtest.h>

#include <string>

#include "out/recording.h"
#include "out/sink.h"

namespace {

out::Cells one_row(const std::string& text) {
    out::Cells c;
    c.rows = 1;
    c.cols = int(text.size());
    for (char ch : text) c.bytes.insert(c.bytes.end(), {out::u8(ch), out::u8(0x07)});
    return c;
}

class Refusing final : public out::ByteSink {
  public:
    using ByteSink::put;
    bool put(const char*, size_t) override { return false; }
};

TEST(RecordingSink, TheGifGoesToTheSink) {
    out::StringSink sink;
    out::Recording r(sink);
    r.set_options({8, false, false});
    ASSERT_TRUE(r.open(0));
    r.screen(one_row("ab"), 0);
    r.screen(one_row("cd"), 500'000);
    ASSERT_TRUE(r.finish(one_row("cd"), 1'000'000)) << r.error();
    ASSERT_GT(sink.bytes.size(), 13u);
    EXPECT_EQ(sink.bytes.substr(0, 6), "GIF89a");
    EXPECT_EQ(sink.bytes.back(), ';');  // the trailer: the file is complete
    EXPECT_EQ(r.frames(), 2u);
}

TEST(RecordingSink, ASinkThatRefusesFailsTheRecording) {
    Refusing sink;
    out::Recording r(sink);
    r.set_options({8, false, false});
    ASSERT_TRUE(r.open(0));
    r.screen(one_row("ab"), 0);
    EXPECT_FALSE(r.finish(one_row("ab"), 1'000'000));
    EXPECT_EQ(r.error(), "the output did not take the animation");
}

}  // namespace
