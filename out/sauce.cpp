/*
 * Reads the fixed 128-byte record at the end of a file's tail into a SauceRecord and works out
 * where the whole SAUCE part begins. The parser steps backwards: the record first, then the
 * comment block if its mark is found, then the end-of-file byte, moving start back for each. Text
 * fields are trimmed and numbers built byte by byte, so neither alignment nor the machine's byte
 * order matters.
 */
#include "out/sauce.h"

#include <cstring>

namespace out {

namespace {

// Offsets in the 128-byte record.
constexpr std::size_t ID = 0;  // "SAUCE" and the version "00"
constexpr std::size_t TITLE = 7, TITLE_LEN = 35;
constexpr std::size_t AUTHOR = 42, AUTHOR_LEN = 20;
constexpr std::size_t GROUP = 62, GROUP_LEN = 20;
constexpr std::size_t DATE = 82, DATE_LEN = 8, FILE_SIZE = 90;
constexpr std::size_t DATA_TYPE = 94, FILE_TYPE = 95;
constexpr std::size_t TINFO1 = 96, TINFOS = 106, TINFOS_LEN = 22;
constexpr std::size_t COMMENTS = 104, TFLAGS = 105;
constexpr std::size_t COMMENT_LINE = 64;
constexpr std::uint8_t END_OF_FILE = 0x1A;

// Data types and the character file types whose flags byte holds iCE colours and letter
// spacing.
constexpr std::uint8_t CHARACTER = 1, BINARY_TEXT = 5;
constexpr std::uint8_t ASCII = 0, ANSIMATION = 2;

// Trims only the end: blanks and zero bytes inside the field stay, and a field of nothing else
// gives an empty string.
std::string field(const std::uint8_t* p, std::size_t n) {
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == 0)) n--;
    return std::string(reinterpret_cast<const char*>(p), n);
}

std::uint16_t le16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}

// A zero-terminated field: up to its first zero byte, trailing blanks removed.
std::string zfield(const std::uint8_t* p, std::size_t n) {
    // Cutting at the first zero matters where other bytes follow it: field() alone would keep "IBM
    // VGA", the zero and what comes after.
    std::size_t k = 0;
    while (k < n && p[k] != 0) k++;
    return field(p, k);
}

bool flags_apply(std::uint8_t data_type, std::uint8_t file_type) {
    return (data_type == CHARACTER && file_type >= ASCII && file_type <= ANSIMATION) ||
           data_type == BINARY_TEXT;
}

}  // namespace

std::optional<SauceRecord> parse_sauce(std::span<const std::uint8_t> tail,
                                       std::uint64_t file_size) {
    // With a tail no longer than the file, the subtractions from start below cannot wrap: each
    // byte taken off lies in the tail.
    if (tail.size() < SAUCE_RECORD_SIZE || tail.size() > file_size) return std::nullopt;
    const std::uint8_t* rec = tail.data() + tail.size() - SAUCE_RECORD_SIZE;
    if (std::memcmp(rec + ID, "SAUCE00", 7) != 0) return std::nullopt;
    SauceRecord r;
    r.title = field(rec + TITLE, TITLE_LEN);
    r.author = field(rec + AUTHOR, AUTHOR_LEN);
    r.group = field(rec + GROUP, GROUP_LEN);
    r.date = field(rec + DATE, DATE_LEN);
    r.file_size = std::uint32_t(le16(rec + FILE_SIZE)) | std::uint32_t(le16(rec + FILE_SIZE + 2))
                                                             << 16;
    r.tinfo1 = le16(rec + TINFO1);
    r.tinfo2 = le16(rec + TINFO1 + 2);
    r.tinfo3 = le16(rec + TINFO1 + 4);
    r.tinfo4 = le16(rec + TINFO1 + 6);
    r.tinfos = zfield(rec + TINFOS, TINFOS_LEN);
    r.data_type = rec[DATA_TYPE];
    r.file_type = rec[FILE_TYPE];
    r.comments = rec[COMMENTS];
    r.tflags = rec[TFLAGS];
    r.start = file_size - SAUCE_RECORD_SIZE;
    // For a 1000-byte file start is 872 here; two comment lines make a block of 5 + 2 * 64 = 133
    // bytes, so start becomes 739, or 738 with an end-of-file byte before it. The test against
    // before keeps rec - block inside the tail.
    std::size_t before = tail.size() - SAUCE_RECORD_SIZE;  // bytes of the tail before it
    if (r.comments) {
        const std::size_t block = 5 + std::size_t(r.comments) * COMMENT_LINE;
        if (block <= before && std::memcmp(rec - block, "COMNT", 5) == 0) {
            r.comment_block = true;
            r.start -= block;
            before -= block;
        }
    }
    if (before > 0 && tail[before - 1] == END_OF_FILE) r.start--;
    if (flags_apply(r.data_type, r.file_type)) {
        // Flags of 5 (binary 101) give ice true and spacing 2, so 9 dots; spacing 0 or 3 states no
        // preference.
        r.ice = r.tflags & 1;
        const std::uint8_t spacing = (r.tflags >> 1) & 3;
        r.dots = spacing == 1 ? 8 : spacing == 2 ? 9 : 0;
    }
    return r;
}

}  // namespace out
