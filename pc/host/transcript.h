// The transcript of a whole session (ULVERIN_TRANSCRIPT): every row of the window as it
// leaves the screen (scrolled off its top, or cleared with the whole window), then the
// window's rows of the final screen, in a form chosen by the file name's extension:
//   .txt         UTF-8 text, one line per row, trailing blanks removed
//   .ans         UTF-8 text with SGR colours, for `cat` in a terminal
//   .html .htm   a standalone page, each page of the session a block of rows
//   .png         a picture of the last page (the rows since the window was last cleared)
//                in the screen's glyphs, without the cursor
// A clear of the whole window ends a page; blank rows at the bottom of a page are left out,
// and a page with no rows left is none. In .txt and .ans a form feed begins each page after
// the first; in .html each page is a block of its own, with a gap between.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "pc/bios/rows.h"
#include "pc/types.h"

namespace pc::host {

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

// A row as the transcript keeps it: its cells up to the last one that shows (a blank glyph
// on black, not underlined, looks like no cell at all).
struct TranscriptRow {
    std::vector<u8> cells;  // character then attribute
    bool mono = false;
};
using TranscriptPage = std::vector<TranscriptRow>;

class Transcript final : public bios::RowSink {
  public:
    explicit Transcript(TranscriptFormat format, TranscriptLimits limits = {});

    void row_left(const u8* cells, int cols, const bios::RowPlace& place) override;
    void page_ended(const bios::RowPlace& place) override;

    // The pages to write: those ended, then the rows since the last page end followed by
    // the window's rows of the screen as it is now (the whole screen when no row or clear
    // ever came). Blank rows at the bottom of each page are left out, and empty pages.
    std::vector<TranscriptPage> pages() const;
    // The rows left out past the limits.
    size_t left_out() const { return left_out_; }
    const TranscriptLimits& limits() const { return limits_; }

  private:
    void end_page();

    TranscriptFormat format_;
    TranscriptLimits limits_;
    std::vector<TranscriptPage> done_;
    TranscriptPage page_;
    size_t kept_ = 0;  // rows in done_ and page_
    size_t left_out_ = 0;
    bool known_ = false;  // the window's rows are known
    bios::RowPlace window_;
};

// The bytes of a text form (.txt, .ans, .html) of these pages.
std::string transcript_text(TranscriptFormat format, const std::vector<TranscriptPage>& pages);

// At start-up: when settings().transcript names a file, a recorder takes the rows.
void transcript_install();
// At the end: writes the transcript, and says on standard error when rows were left out or
// the file could not be written. Once; nothing without a recorder.
void transcript_finish();

// For tests: the recorder installed, or nullptr; the limits of the next one installed.
Transcript* transcript_recorder();
void set_transcript_limits(const TranscriptLimits& limits);

}  // namespace pc::host
