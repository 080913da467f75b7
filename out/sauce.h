// SAUCE: the record that art files of the scene carry at their end. The record is the
// file's last 128 bytes and starts "SAUCE00"; a comment block ("COMNT" and 64 bytes a line,
// as many lines as the record says) may stand before it, and an end-of-file byte (1Ah)
// before both. Together they are the file's SAUCE part. This is the parser alone; what a
// program does with the record is its own.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace out {

// The fields of a record that the host uses.
struct SauceRecord {
    std::uint64_t start = 0;  // file offset of the SAUCE part's first byte
    std::uint8_t data_type = 0, file_type = 0;
    std::uint8_t comments = 0;   // comment lines the record announces (0 when the block is absent)
    bool comment_block = false;  // the announced block stands before the record
    std::uint8_t tflags = 0;
    bool ice = false;                  // iCE colours: the blink bit gives a bright background
    int dots = 0;                      // letter spacing: 8 or 9 dots a cell, 0 for no preference
    std::string title, author, group;  // trailing blanks and zero bytes removed
    std::string date;                  // CCYYMMDD as written, blanks removed
    std::uint32_t file_size = 0;       // the size the record gives for the file before it
    std::uint16_t tinfo1 = 0, tinfo2 = 0, tinfo3 = 0, tinfo4 = 0;  // by data and file type
    std::string tinfos;  // the font's name for a character file ("IBM VGA"), zeros removed
};

// The most a file's SAUCE part takes: the end-of-file byte, the comment block of 255 lines
// and the record.
constexpr std::size_t SAUCE_RECORD_SIZE = 128;
constexpr std::size_t SAUCE_MAX_PART = 1 + 5 + 255 * 64 + SAUCE_RECORD_SIZE;

// The record at the end of a file of file_size bytes whose last tail.size() bytes are tail
// (at most the whole file; SAUCE_MAX_PART are enough for any part). None when the file does
// not end with one. A comment count that does not lead to "COMNT" leaves the comment block
// out: the record stands alone, and the bytes before it are the file's own.
std::optional<SauceRecord> parse_sauce(std::span<const std::uint8_t> tail, std::uint64_t file_size);

}  // namespace out
