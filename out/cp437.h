// Code page 437: the PC's characters as Unicode, and as UTF-8 for the text forms and the
// terminal.
#pragma once
#include <cstdint>
#include <string>

namespace out {

// Unicode code point of a CP437 character (control codes as their glyphs).
char32_t cp437_codepoint(std::uint8_t ch);
// Appends the UTF-8 form of the character's glyph.
void append_glyph(std::string& out, std::uint8_t ch);
// True for the characters that show as an empty cell (00h, space, FFh).
inline bool blank_glyph(std::uint8_t ch) {
    return ch == 0x00 || ch == 0x20 || ch == 0xFF;
}

}  // namespace out
