// VGA: text mode 3 with 25, 28, 43 or 50 rows, the border colour, and saving and restoring
// the row count.
#include "lib/video/vidint.h"

namespace {
// Scan lines for the next mode set, mode 3, then a ROM font into block 0 (0: none).
void text_mode(u8 scanlines, u8 font) {
    pc::bios::select_scanlines(scanlines);
    pc::bios::set_mode(3);
    if (font) pc::bios::load_font(font, 0);
}
}  // namespace

void VGA_25_LINES() {
    text_mode(0x02, 0);
}
void VGA_28_LINES() {
    text_mode(0x02, 0x11);
}
void VGA_43_LINES() {
    text_mode(0x01, 0x12);
}
void VGA_50_LINES() {
    text_mode(0x02, 0x12);
}

void VGA_BORDER(u16 colour) {
    pc::bios::set_border(u8(colour));
}

namespace {
// The text mode with this many rows; false for a count there is none for.
bool text_rows(u16 rows) {
    switch (rows) {
        case 50:
            VGA_50_LINES();
            return true;
        case 43:
            VGA_43_LINES();
            return true;
        case 28:
            VGA_28_LINES();
            return true;
        case 25:
            VGA_25_LINES();
            return true;
        default:
            return false;
    }
}
}  // namespace

void SETVROWS(u16 rows) {
    text_rows(rows);
}

void SAVEVIDEO() {
    SAVEDMODE = pc::bios::get_mode().mode;
    SAVEDROWS = u8(pc::bios::font_info(0).dl + 1);
}

void RESTOREVIDEO() {
    // Any other saved count is 25.
    if (!text_rows(SAVEDROWS)) VGA_25_LINES();
}
