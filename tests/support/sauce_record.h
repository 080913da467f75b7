// SAUCE records (the 128 bytes at the end of an art file) for the tests, built from the
// fields they set; the other bytes keep the fill.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace testsauce {

struct Fields {
    std::uint8_t data_type = 1, file_type = 1;  // character, ANSI
    std::uint8_t comments = 0, tflags = 0;
    const char* version = "00";
    std::uint32_t file_size = 0;
    // Text fields, padded with blanks; those not given keep the fill.
    std::optional<std::string> title{}, author{}, group{}, date{};
    // The font name, padded with NULs; not given, it keeps the fill.
    std::optional<std::string> font{};
    char fill = ' ';
};

inline std::string record(const Fields& f) {
    std::string r(128, f.fill);
    r.replace(0, 5, "SAUCE");
    r.replace(5, 2, f.version);
    auto text = [&r](size_t at, size_t width, const std::optional<std::string>& s, char pad) {
        if (s) r.replace(at, width, (*s + std::string(width, pad)).substr(0, width));
    };
    text(7, 35, f.title, ' ');
    text(42, 20, f.author, ' ');
    text(62, 20, f.group, ' ');
    text(82, 8, f.date, ' ');
    for (int i = 0; i < 4; i++) r[size_t(90 + i)] = char(f.file_size >> (8 * i));
    r[94] = char(f.data_type);
    r[95] = char(f.file_type);
    r[104] = char(f.comments);
    r[105] = char(f.tflags);
    text(106, 22, f.font, '\0');
    return r;
}

// A record as an art editor writes it: text fields padded with blanks, the rest NULs.
inline std::string editor_record(Fields f) {
    f.title = "Numbered rows";
    f.author = "Somebody";
    f.group = "";
    f.date = "20261220";
    f.fill = '\0';
    return record(f);
}

}  // namespace testsauce
