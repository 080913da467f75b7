// The transcript of a whole session: every row of the window as it leaves the screen
// (scrolled off its top, or cleared with the whole window), then the window's rows of the
// final screen, in a form chosen by the file name's extension:
//   .txt         UTF-8 text, one line per row, trailing blanks removed
//   .ans         UTF-8 text with SGR colours, for `cat` in a terminal
//   .html .htm   a standalone page, each page of the session a block of rows
//   .png         a picture of the last page that has rows, in the screen's glyphs, without
//                the cursor
// A clear of the whole window ends a page; blank rows at the bottom of a page are left out,
// and a page with no rows left is none (it counts toward no limit). In .txt and .ans a form
// feed begins each page after the first; in .html each page is a block of its own, with a
// gap between.
//
// The text forms stream: each row is written to the sink as it leaves, but for the blank rows
// held back until a row that shows comes after them (they are trimmed when the page ends
// first), and for a page that may be over the limit of pages (held until it is known to be
// the last). The picture holds its last page only. So memory stays within a page's rows,
// whatever the length of the session.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "out/cells.h"
#include "out/picture.h"
#include "out/sink.h"
#include "out/textform.h"

namespace out {

enum class TranscriptFormat { Txt, Ans, Html, Png, Unknown };

// The format named by the extension (case does not matter).
TranscriptFormat transcript_format(const std::string& path);

// What a transcript holds at most. Rows past a limit are left out and counted; the final
// screen is always written.
struct TranscriptLimits {
    size_t page_rows = 10000;  // rows that left the screen, per page
    size_t pages = 1000;       // pages, the last (with the final screen) among them
    size_t rows = 250000;      // rows in all
};

// Where a row left from: the window's rows on the screen, and whether the screen shows
// monochrome attributes.
struct RowPlace {
    int top = 0, bottom = 0;
    bool mono = false;
};

// A row as the transcript keeps it: its cells up to the last one that shows (a blank glyph
// on black, not underlined, looks like no cell at all).
struct TranscriptRow {
    std::vector<u8> cells;  // character then attribute
    bool mono = false;
};
using TranscriptPage = std::vector<TranscriptRow>;

class Transcript {
  public:
    // The text forms write into sink as the rows come; the picture at finish().
    Transcript(TranscriptFormat format, ByteSink& sink, TranscriptLimits limits = {});

    // A row leaves the screen: cols cells, character then attribute.
    void row_left(const u8* cells, int cols, const RowPlace& place);
    // The whole window was cleared, after its rows were handed over.
    void page_ended(const RowPlace& place);

    // The end: the rows since the last page end followed by the window's rows of the final
    // screen (the whole screen when no row or clear ever came) make the last page. A .png
    // draws the last page that has rows, with the screen's glyphs and width, in the options
    // given (the cursor is never drawn). False when the sink failed or stopped, or the
    // picture could not be drawn (the reason in err).
    bool finish(const Cells& screen, const PictureOptions& options, std::string& err);

    // The rows left out past the limits, and (.png) at the foot of a page too tall for the
    // picture, with the rows the picture holds.
    size_t left_out() const { return left_out_; }
    size_t cut() const { return cut_; }
    size_t drawn() const { return drawn_; }
    const TranscriptLimits& limits() const { return limits_; }
    // The page the picture drew (.png, after finish()).
    const TranscriptPage& picture_page() const { return shown_; }

  private:
    void take(const u8* cells, size_t cols, bool mono);
    void take_row(TranscriptRow row);
    void write_row(const TranscriptRow& row);
    void open_block();
    void end_page();
    bool write_picture(const Cells& screen, const PictureOptions& options, std::string& err);

    TranscriptFormat format_;
    ByteSink& sink_;
    TranscriptLimits limits_;
    std::unique_ptr<FormWriter> writer_;  // the text forms
    bool begun_ = false;
    bool open_ = false;     // a block of the page is written
    bool hold_ = false;     // the page is held: it may be one page too many
    TranscriptPage held_;   // the rows of a held page (or of the picture's page)
    size_t blanks_ = 0;     // blank rows held back, not yet written
    size_t page_rows_ = 0;  // rows taken into the page
    size_t pages_ = 0;      // pages ended with rows
    size_t kept_ = 0;       // rows taken in all
    size_t left_out_ = 0;
    size_t cut_ = 0, drawn_ = 0;
    bool known_ = false;  // the window's rows are known
    RowPlace window_;
    TranscriptPage shown_;  // .png: the last page ended with rows
};

}  // namespace out
