// render() on a reader of the tests' own (the art's reading is tested on its own): every
// format written to its file, the json line with their sizes, an output to a sink, a failed
// output that leaves the file that was there, the animation's line time at a baud, a
// screen's transcript, and jobs rendered from several threads at once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <thread>
#include <vector>

#include "out/outfile.h"
#include "out/sink.h"
#include "render_fixture.h"
#include "seqrender/reader.h"
#include "seqrender/render.h"

namespace {

using out::u8;

// A reader of plain text: each byte a glyph in attribute 0Eh, LF ends a row. A canvas 4
// columns wide (300 for a name that starts "wide"), as tall as the text goes; a name that
// ends ".cap" is a screen of 2 rows that scrolls; a name that starts "bad" is no art.
bool text_reader(std::span<const std::uint8_t> bytes, const std::string& name,
                 const sr::ReadOptions&, sr::ArtInfo& info, out::Cells& result,
                 sr::DrawListener* listener, std::uint64_t every, std::string& err) {
    if (name.rfind("bad", 0) == 0) {
        err = "not art";
        return false;
    }
    const bool screen = name.size() > 4 && name.substr(name.size() - 4) == ".cap";
    const int cols = name.rfind("wide", 0) == 0 ? 300 : 4;
    out::Cells g;
    g.cols = cols;
    int row = 0, col = 0;
    auto blank_row = [&] {
        for (int c = 0; c < cols; c++) g.bytes.insert(g.bytes.end(), {u8(' '), u8(0x0E)});
        g.rows++;
    };
    if (screen)
        while (g.rows < 2) blank_row();
    auto to_row = [&](int r) {
        if (screen && r == 2) {
            if (listener) listener->row_left(g.row(0), cols);
            g.bytes.erase(g.bytes.begin(), g.bytes.begin() + cols * 2);
            g.rows--;
            blank_row();
            r = 1;
        }
        while (g.rows <= r) blank_row();
        return r;
    };
    for (size_t i = 0; i < bytes.size(); i++) {
        if (bytes[i] == '\n') {
            row = to_row(row + 1);
            col = 0;
        } else if (col < cols) {
            row = to_row(row);
            g.bytes[(size_t(row) * size_t(cols) + size_t(col++)) * 2] = bytes[i];
        }
        if (listener && every && (i + 1) % every == 0) listener->progress(i + 1, g);
    }
    if (listener) listener->progress(bytes.size(), g);
    info = {};
    info.layout = screen ? sr::Layout::Screen : sr::Layout::Canvas;
    info.width = cols;
    info.height = g.rows;
    info.font = "IBM VGA";
    info.content = bytes.size();
    result = std::move(g);
    return true;
}

class RenderJob : public ::testing::Test {
  protected:
    void SetUp() override { sr::set_art_reader(&text_reader); }
    void TearDown() override { sr::set_art_reader(nullptr); }

    sr::RenderJob job(const std::string& name, const std::string& text,
                      std::vector<sr::Format> formats, const std::string& dir) {
        text_ = text;
        sr::RenderJob j;
        j.name = name;
        j.bytes = {reinterpret_cast<const std::uint8_t*>(text_.data()), text_.size()};
        for (sr::Format f : formats)
            j.outputs.push_back({f, dir + "/" + name + "." + sr::format_name(f), nullptr});
        return j;
    }
    std::string text_;
};

long file_size(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

TEST_F(RenderJob, WritesEveryFormatAndTheJsonLineWithTheirSizes) {
    testutil::TempDir dir;
    using F = sr::Format;
    const sr::RenderJob j =
        job("art.ans", "ab\ncd", {F::Json, F::Png, F::Html, F::Txt, F::Ans, F::Gif}, dir.path());
    const sr::RenderResult r = sr::render(j);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(testutil::read_file(dir.file("art.ans.txt")), "ab\ncd\n");
    EXPECT_EQ(testutil::read_file(dir.file("art.ans.ans")),
              "\x1b[0;93;40mab\x1b[0m\n\x1b[0;93;40mcd\x1b[0m\n");
    EXPECT_EQ(srtest::decode_png(testutil::read_file(dir.file("art.ans.png"))).width, 4 * 8);
    EXPECT_TRUE(srtest::decode_gif(testutil::read_file(dir.file("art.ans.gif"))).ok);
    const std::string line = testutil::read_file(dir.file("art.ans.json"));
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    EXPECT_EQ(line.rfind("{\"path\":\"art.ans\",\"kind\":\"ansi\",\"layout\":\"canvas\","
                         "\"width\":4,\"height\":2,",
                         0),
              0u)
        << line;
    // Each output but the line itself, with its size, in the job's order.
    size_t at = 0;
    for (const char* f : {"png", "html", "txt", "ans", "gif"}) {
        const std::string path = dir.file(std::string("art.ans.") + f);
        const std::string want = std::string("{\"format\":\"") + f + "\",\"path\":\"" + path +
                                 "\",\"bytes\":" + std::to_string(file_size(path)) + "}";
        const size_t found = line.find(want);
        ASSERT_NE(found, std::string::npos) << want << "\n" << line;
        EXPECT_GT(found, at);
        at = found;
    }
    EXPECT_EQ(line.find("\"format\":\"json\""), std::string::npos);
}

TEST_F(RenderJob, AnOutputToASinkTakesTheBytes) {
    out::StringSink txt, json;
    sr::RenderJob j = job("x.ans", "hi\n\n!", {}, "");
    j.outputs = {{sr::Format::Txt, "", &txt}, {sr::Format::Json, "", &json}};
    const sr::RenderResult r = sr::render(j);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(txt.bytes, "hi\n\n!\n");
    EXPECT_NE(json.bytes.find("\"outputs\":[{\"format\":\"txt\",\"path\":\"-\",\"bytes\":6}]}\n"),
              std::string::npos)
        << json.bytes;
}

// A picture of 300 columns cannot be drawn: its old file stays, no temporary file is left,
// the text is written all the same, and the json line lists what was written.
TEST_F(RenderJob, AFailedOutputLeavesTheOldFileAndTheOthersAreWritten) {
    testutil::TempDir dir;
    sr::RenderJob j =
        job("wide.ans", "x", {sr::Format::Png, sr::Format::Txt, sr::Format::Json}, dir.path());
    j.outputs.push_back({sr::Format::Html, dir.file("missing/wide.ans.html"), nullptr});
    testutil::write_file(j.outputs[0].path, "OLD");
    const sr::RenderResult r = sr::render(j);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.rfind(j.outputs[0].path + ": picture of 1 rows of 300 columns", 0), 0u)
        << r.error;
    EXPECT_EQ(testutil::read_file(j.outputs[0].path), "OLD");
    EXPECT_EQ(testutil::read_file(j.outputs[1].path), "x\n");
    const std::string line = testutil::read_file(j.outputs[2].path);
    EXPECT_EQ(line.find("\"format\":\"png\""), std::string::npos) << line;
    EXPECT_EQ(line.find("\"format\":\"html\""), std::string::npos) << line;
    EXPECT_NE(line.find("\"format\":\"txt\""), std::string::npos) << line;
    testutil::RunResult ls = testutil::run("/bin/ls", {"-A", dir.path()});
    EXPECT_EQ(ls.out, "wide.ans.json\nwide.ans.png\nwide.ans.txt\n");
}

// An output that the system refuses is named with the system's reason.
TEST_F(RenderJob, AFullDiskIsTold) {
    sr::RenderJob j = job("f.ans", std::string(100000, 'x'), {}, "");
    j.outputs = {{sr::Format::Txt, "/dev/full", nullptr}};
    const sr::RenderResult r = sr::render(j);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "/dev/full: No space left on device");
}

// A stop (Ctrl-C) drops the outputs not yet complete whole: the old file stays.
TEST_F(RenderJob, AStopLeavesTheOldFile) {
    testutil::TempDir dir;
    const sr::RenderJob j = job("s.ans", "abc", {sr::Format::Txt}, dir.path());
    testutil::write_file(j.outputs[0].path, "OLD");
    out::set_stop_check([] { return true; });
    const sr::RenderResult r = sr::render(j);
    out::set_stop_check(nullptr);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(testutil::read_file(j.outputs[0].path), "OLD");
    testutil::RunResult ls = testutil::run("/bin/ls", {"-A", dir.path()});
    EXPECT_EQ(ls.out, "s.ans.txt\n");
}

TEST_F(RenderJob, ArtThatCannotBeReadWritesNothing) {
    testutil::TempDir dir;
    const sr::RenderJob j = job("bad.ans", "x", {sr::Format::Png, sr::Format::Json}, dir.path());
    const sr::RenderResult r = sr::render(j);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "not art");
    EXPECT_FALSE(testutil::file_exists(j.outputs[0].path));
    EXPECT_FALSE(testutil::file_exists(j.outputs[1].path));
}

// The animation lasts the line time of the bytes at the job's baud, then the 5-second hold;
// its frames are the final grid's size although the canvas grew.
TEST_F(RenderJob, TheAnimationLastsTheLineTimeAtTheBaud) {
    for (std::uint32_t baud : {2400u, 28800u}) {
        out::StringSink gif;
        std::string text;
        for (int i = 0; i < 480; i++) text += i % 4 == 3 ? '\n' : char('a' + i % 26);
        sr::RenderJob j = job("g.ans", text, {}, "");
        j.baud = baud;
        j.outputs = {{sr::Format::Gif, "", &gif}};
        const sr::RenderResult r = sr::render(j);
        ASSERT_TRUE(r.ok) << r.error;
        const srtest::Gif g = srtest::decode_gif(gif.bytes);
        ASSERT_TRUE(g.ok);
        EXPECT_EQ(g.width, 4 * 8);
        EXPECT_EQ(g.height, 121 * 16);  // 120 lines and the empty one after them
        EXPECT_EQ(srtest::sum(g.delays), long((480 * 10 * 100 + baud / 2) / baud) + 500) << baud;
        EXPECT_GT(g.delays.size(), baud == 2400 ? 50u : 3u);
    }
}

// A screen's text is its transcript: the rows that scrolled off, then the last screen.
TEST_F(RenderJob, AScreensTextIsItsTranscript) {
    out::StringSink txt, html, png;
    sr::RenderJob j = job("s.cap", "one\ntwo\nsix\nten", {}, "");
    j.outputs = {
        {sr::Format::Txt, "", &txt}, {sr::Format::Html, "", &html}, {sr::Format::Png, "", &png}};
    const sr::RenderResult r = sr::render(j);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(txt.bytes, "one\ntwo\nsix\nten\n");
    for (const char* row : {"one", "two", "six", "ten"})
        EXPECT_NE(html.bytes.find(std::string(">") + row + "<"), std::string::npos) << row;
    // The picture is the last screen.
    EXPECT_EQ(srtest::decode_png(png.bytes).height, 2 * 16);
}

// Jobs from several threads at once write the same bytes as one at a time.
TEST_F(RenderJob, JobsFromSeveralThreadsWriteWhatOneAtATimeWrites) {
    using F = sr::Format;
    const std::vector<F> formats = {F::Png, F::Gif, F::Html, F::Ans, F::Json};
    const std::string text = "ab\ncd\n\xDB\xB1\xB0\nend\nmore rows\nand more";
    constexpr int THREADS = 6, EACH = 4;
    testutil::TempDir dir;
    std::vector<std::string> errors(THREADS);
    std::vector<std::thread> threads;
    std::vector<std::string> texts(THREADS * EACH, text);
    for (int t = 0; t < THREADS; t++)
        threads.emplace_back([&, t] {
            for (int k = 0; k < EACH; k++) {
                const std::string& s = texts[size_t(t * EACH + k)];
                sr::RenderJob j;
                j.name = "a.ans";
                j.bytes = {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
                for (F f : formats)
                    j.outputs.push_back({f,
                                         dir.file(std::to_string(t) + "-" + std::to_string(k) +
                                                  "." + sr::format_name(f)),
                                         nullptr});
                const sr::RenderResult r = sr::render(j);
                if (!r.ok) errors[size_t(t)] = r.error;
            }
        });
    for (std::thread& th : threads) th.join();
    // One at a time, after: the threads were the first to load the font, all at once.
    testutil::TempDir ref;
    ASSERT_TRUE(sr::render(job("a.ans", text, formats, ref.path())).ok);
    for (int t = 0; t < THREADS; t++) {
        EXPECT_EQ(errors[size_t(t)], "");
        for (int k = 0; k < EACH; k++)
            for (F f : {F::Png, F::Gif, F::Html, F::Ans})
                EXPECT_EQ(testutil::read_file(dir.file(std::to_string(t) + "-" + std::to_string(k) +
                                                       "." + sr::format_name(f))),
                          testutil::read_file(ref.file(std::string("a.ans.") + sr::format_name(f))))
                    << t << " " << k << " " << sr::format_name(f);
    }
}

}  // namespace
