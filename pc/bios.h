// BIOS services of the virtual PC: video (int 10h), keyboard (int 16h), the DOS idle call
// (int 28h) and fast console output (int 29h). The BIOS keeps the data area at 0040h the
// way a PC BIOS keeps it; the video state lives there, not in these functions.
#pragma once
#include "pc/bios/tap.h"
#include "pc/memory.h"
#include "pc/types.h"

namespace pc {
struct Regs;
}

namespace pc::bios {

// BIOS data area offsets (segment 0040h).
namespace bda {
constexpr u16 EQUIPMENT = 0x10;  // word; bits 4-5: 10b colour 80 columns, 11b monochrome
constexpr u16 KBD_FLAGS = 0x17;
constexpr u16 KBD_HEAD = 0x1A;
constexpr u16 KBD_TAIL = 0x1C;
constexpr u16 KBD_BUF = 0x1E;  // 16 words, 15 keys
constexpr u16 MODE = 0x49;
constexpr u16 COLS = 0x4A;        // word
constexpr u16 PAGE_LEN = 0x4C;    // word
constexpr u16 PAGE_START = 0x4E;  // word
constexpr u16 CURSOR_POS = 0x50;  // 8 words: column low, row high
constexpr u16 CURSOR_SHAPE = 0x60;
constexpr u16 ACTIVE_PAGE = 0x62;
constexpr u16 CRT_PORT = 0x63;  // word
constexpr u16 CRT_MODE = 0x65;
constexpr u16 CRT_PALETTE = 0x66;
constexpr u16 TIMER_COUNT = 0x6C;    // dword
constexpr u16 MIDNIGHT = 0x70;       // 1 once the count passed midnight
constexpr u16 BREAK_FLAG = 0x71;     // bit 7: Ctrl-Break was pressed
constexpr u16 KBD_BUF_START = 0x80;  // word: the keyboard buffer's first byte
constexpr u16 KBD_BUF_END = 0x82;    // word: the byte past its end
constexpr u16 ROWS_MINUS1 = 0x84;
constexpr u16 CHAR_HEIGHT = 0x85;  // word
constexpr u16 VGA_FLAGS = 0x89;    // bit 4: 400 lines, bit 7: 200 lines, neither: 350
}  // namespace bda

// int 10h
void set_mode(u8 mode);                    // 00h: clears the page, homes the cursor
void set_cursor(u8 page, u8 row, u8 col);  // 02h
struct Cursor {
    u8 row = 0, col = 0, start = 0, end = 0;
};
Cursor get_cursor(u8 page);     // 03h
void teletype(u8 ch, u8 page);  // 0Eh: CR, LF, BS, BEL; scrolls at the bottom
struct ModeInfo {
    u8 mode = 0, cols = 0, page = 0;
};
ModeInfo get_mode();           // 0Fh
void set_border(u8 colour);    // 1001h, BH = colour
void load_font(u8 al, u8 bl);  // 11h: 11h 8x14, 12h 8x8, 14h 8x16 ROM fonts
void select_scanlines(u8 al);  // 12h BL=30h: 0 200, 1 350, 2 400 lines
struct FontInfo {
    u16 cx = 0;  // character height
    u8 dl = 0;   // rows minus one
    Far table;
};
FontInfo font_info(u8 bh);       // 1130h
Far desqview_shadow(Far es_di);  // FEh: ES:DI of the shadow buffer

// int 16h
u16 read_key();  // 00h: waits for a key
struct Key {
    bool avail = false;
    u16 code = 0;
};
Key peek_key();         // 01h: does not wait, leaves the key
void idle();            // int 28h
void fast_putc(u8 ch);  // int 29h

// Puts a key into the BIOS keyboard buffer, as the int 9 handler does; false when full.
bool kbd_push(u16 code);
// The keyboard controller: a key press (or Ctrl-Break) raises line 1.
void kbd_press(u16 code);
void kbd_press_break();
// For DOS's own readers (CON, the critical-error prompt): as read_key(), but -1 once input
// has ended (or no key can arrive), without a Ctrl-Break.
int read_key_or_end();

// The register-level entries of the keyboard: int 09h (the key from the controller into
// the buffer) and int 16h (services 00h, 01h, 02h, 10h, 11h).
void int09(Regs& r);
void int16(Regs& r);

// The key presses the keyboard reads: the host's input, installed at start-up. Until then
// input has ended.
enum class KeyPoll { Key, None, Ended };
class KeySource {
  public:
    // The next key press. With wait, blocks until one comes (None when a signal cut the
    // wait short); without, takes one only when input is waiting now. Ended once input has
    // ended for good.
    virtual KeyPoll next_key(bool wait, u16& code) = 0;
    // Back to the start of input with nothing read (keyboard_init).
    virtual void reset() = 0;

  protected:
    // Never destroyed through the seam: the host's own lives as long as the process.
    ~KeySource() = default;
};
void set_key_source(KeySource* source);  // nullptr: none
// What runs before the keyboard waits or a poll finds nothing: what the program wrote is
// handed on (the DOS kernel's files, set by pc::init; nullptr: nothing).
void set_before_wait(void (*hook)());

// Inline: the screen writers move the cursor after every character.
inline void set_cursor(u8 page, u8 row, u8 col) {
    u8* slot = &RAM[lin(BDA_SEG, bda::CURSOR_POS) + 2u * (page & 7)];
    slot[0] = col;
    slot[1] = row;
    video_touched();
}

void video_init();     // mode and rows from the settings, data area filled
void keyboard_init();  // empty buffer

}  // namespace pc::bios
