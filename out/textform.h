// The text forms of rows of cells, shared by the snapshot and the transcript:
//   .txt   UTF-8 text, one line per row, trailing blanks removed
//   .ans   UTF-8 text with SGR colours, for `cat` in a terminal
//   .html  a standalone page, the rows in blocks (the screen, or each page of a session)
// A writer streams: each row goes to the sink as it is given, so that memory stays a row's
// whatever the length of the whole. The writers draw each cell they are given, so a caller
// that wants a row shorter (its invisible tail left out) passes it shorter. A row's own
// colours (Row::colours) are drawn in the place of its attributes' palette colours: as
// 24-bit SGR colours (38;2 and 48;2) in .ans, as a span's own style in .html.
#pragma once
#include <cstddef>
#include <string>

#include "out/cells.h"
#include "out/sink.h"

namespace out {

// The number of cells of a row up to its last visible one. A blank glyph on black, not
// underlined, looks the same as no cell at all (the terminal's empty line after a reset).
size_t visible_end(const u8* cells, size_t cols, bool mono);

enum class TextForm { Txt, Ans, Html };

// What tells the pages of the HTML form apart.
struct HtmlPage {
    const char* title;   // the page's title
    const char* block;   // the class of each block of rows
    const char* layout;  // that class's own declarations; the font's follow on a line of their own
};

// Writes one text form into a sink: begin(), then blocks of rows, then end(). In .txt and
// .ans a form feed stands before each block after the first; in .html each block is a div
// of the page's block class, each row in it a div, each run of one look a span; the colour
// classes of the looks drawn are in the head when begin() is given every row to come (a
// screen), else they follow the rows, in a style element at the end of the body. Each call is false
// once the sink failed or stopped; what was written before stays.
class FormWriter {
  public:
    FormWriter(TextForm form, ByteSink& sink, const HtmlPage& page);
    bool begin(const Row* rows = nullptr, size_t count = 0);
    bool block_begin();
    bool row(const Row& row);
    bool block_end();
    bool end();
    bool ok() const { return ok_; }

  private:
    bool send();

    TextForm form_;
    ByteSink& sink_;
    HtmlPage page_;
    size_t blocks_ = 0;
    bool ok_ = true;
    std::string buf_;  // the bytes of one call
    bool fg_used_[16] = {}, bg_used_[16] = {};
    bool classes_written_ = false;
};

// The extension of a file name, which names its form: in lower case, empty when there is
// none.
std::string form_extension(const std::string& path);

}  // namespace out
