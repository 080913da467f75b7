// The text forms of rows of screen cells, shared by the snapshot and the transcript:
//   .txt   UTF-8 text, one line per row, trailing blanks removed
//   .ans   UTF-8 text with SGR colours, for `cat` in a terminal
//   .html  a standalone page, the rows in blocks (the screen, or each page of a session)
// The rows come in blocks; the writers draw each cell they are given, so a caller that wants
// a row shorter (its invisible tail left out) passes it shorter.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "pc/types.h"

namespace pc::host {

// A row of cells to write, character then attribute for each, in the colours of its mode.
struct CellRow {
    const u8* cells = nullptr;
    size_t cols = 0;
    bool mono = false;  // mode 7
};
// Rows drawn together: the screen, or a page of a transcript.
using CellBlock = std::vector<CellRow>;

// The number of cells of a row up to its last visible one. A blank glyph on black, not
// underlined, looks the same as no cell at all (the terminal's empty line after a reset).
size_t visible_end(const u8* cells, size_t cols, bool mono);

// The .txt form: a line per row, a form feed before each block after the first.
std::string txt_form(const std::vector<CellBlock>& blocks);
// The .ans form: as .txt, each line with SGR at each change of look, up to its last
// visible cell, and a reset at its end.
std::string ans_form(const std::vector<CellBlock>& blocks);

// What tells the pages of the HTML form apart.
struct HtmlPage {
    const char* title;   // the page's title
    const char* block;   // the class of each block of rows
    const char* layout;  // that class's own declarations; the font's follow on a line of their own
};
// The .html form: each block a div of the page's block class, each row in it a div, each
// run of one look a span; the colour classes of the looks drawn.
std::string html_form(const HtmlPage& page, const std::vector<CellBlock>& blocks);

// The extension of a file name, which names its form: in lower case, empty when there is
// none.
std::string form_extension(const std::string& path);
// Writes the bytes to a file, created or emptied first. On failure returns false and puts
// the file's name and the reason in err ("NAME: reason").
bool write_form(const std::string& path, const std::string& bytes, std::string& err);

}  // namespace pc::host
