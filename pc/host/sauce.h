// SAUCE: the record that art files of the scene carry at their end, and what the host does
// with it. The record is the file's last 128 bytes and starts "SAUCE00"; a comment block
// ("COMNT" and 64 bytes a line, as many lines as the record says) may stand before it, and
// an end-of-file byte (1Ah) before both. Together they are the file's SAUCE part.
//
// When the program's input ends with a SAUCE part, the pictures and the transcript show the
// screen as it stood when the program came to the part's first byte, and take the record's
// iCE-colour flag and letter spacing as their defaults. The output file and the screen are
// the program's own and are not touched.
//
// The input is the first regular file the program opens for reading; the DOS kernel marks
// where its SAUCE part starts (pc/dos/marks.h), and the program's reading of its buffer
// (FILETAKE) tells the machine, which tells the host, when it comes there.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "pc/dos/marks.h"
#include "pc/host/picture.h"
#include "pc/types.h"

namespace pc::host {

// The fields of a record that the host uses.
struct SauceRecord {
    std::uint64_t start = 0;  // file offset of the SAUCE part's first byte
    u8 data_type = 0, file_type = 0;
    u8 comments = 0;             // comment lines the record announces (0 when the block is absent)
    bool comment_block = false;  // the announced block stands before the record
    u8 tflags = 0;
    bool ice = false;                  // iCE colours: the blink bit gives a bright background
    int dots = 0;                      // letter spacing: 8 or 9 dots a cell, 0 for no preference
    std::string title, author, group;  // trailing blanks and zero bytes removed
};

// The most a file's SAUCE part takes: the end-of-file byte, the comment block of 255 lines
// and the record.
constexpr std::size_t SAUCE_RECORD_SIZE = 128;
constexpr std::size_t SAUCE_MAX_PART = 1 + 5 + 255 * 64 + SAUCE_RECORD_SIZE;

// The record at the end of a file of file_size bytes whose last tail.size() bytes are tail
// (at most the whole file; SAUCE_MAX_PART are enough for any part). None when the file does
// not end with one. A comment count that does not lead to "COMNT" leaves the comment block
// out: the record stands alone, and the bytes before it are the file's own.
std::optional<SauceRecord> parse_sauce(std::span<const u8> tail, std::uint64_t file_size);

// The record that ends the program's input, when it has one.
const std::optional<SauceRecord>& input_sauce();

// The program came to the first byte of its input's SAUCE part.
bool sauce_reached();
// f runs once when the program comes to the SAUCE part, before it takes the part's first
// byte (the screen is still as the art left it). Registered for the life of the process;
// the number given back withdraws it.
int on_sauce_reached(std::function<void()> f);
void drop_sauce_listener(int id);

// The screen as it stood at the SAUCE part (screen_cells() then), or null before the
// program came there.
const TextCells* screen_at_sauce();
// The screen the pictures, the transcript and the recording end with: the one at the SAUCE
// part when the program came there, else the screen as it is now.
TextCells final_screen();

// What the pictures draw with unless asked otherwise: the settings (ULVERIN_ICE,
// ULVERIN_DOTS, ULVERIN_CURSOR) first, then the input's record, then 9 dots and no iCE.
PictureOptions picture_defaults();

// The host's side of the kernel's read marks: the input found, its record read, the event,
// and the input's pace at a line's rate (pc/host/pace.h).
dos::ReadMarks& sauce_marks();

}  // namespace pc::host
