// The key presses a source line may name, with the key code the table stores for each.
#include <cstddef>

#include "lib/str/str.h"
#include "vrk/vrk.h"

namespace {

// A description, then the same text again as it was at load.
template <std::size_t N>
struct KeyText {
    // N counts the terminating zero, so each half is a complete string: "F10" has N = 4 and takes
    // 8 bytes, with the second copy at offset 4.
    char s[2 * N];
    // Implicit and constexpr so that a bare string literal can stand as the template argument of
    // TEXT, with N deduced from the array's size.
    constexpr KeyText(const char (&t)[N]) {
        for (std::size_t i = 0; i < N; i++) s[i] = s[N + i] = t[i];
    }
};

// Every description gets writable storage of its own: matching upper-cases it in place,
// and KEYTABLE_RESET puts it back from the text after it.
template <KeyText T>
KeyText<sizeof(T.s) / 2> TEXT = T;

}  // namespace

// The text must be a literal, since it is a template argument. Two rows with the same text would
// share one buffer.
#define K(code, text) \
    { code, TEXT<text>.s }

// COMPILELINE tries every row and keeps the leftmost match, so in "SF1 x" SF1 at offset 0 beats F1
// at offset 1. On a tie the earlier row stays. The code goes into the record low byte first:
// 0x3B00 is written as 00 3B. KEYCOUNT has to equal the number of rows, because a larger value
// would leave entries without a description that the loops still visit.
KEYENTRY KEYTABLE[KEYCOUNT] = {
    K(0x0F09, "TAB"),        K(0x0E08, "BS"),        K(0x5300, "Del/."),
    K(0x4700, "Home/7"),     K(0x4800, "Up/8"),      K(0x4900, "PgUp/9"),
    K(0x4B00, "Left/4"),     K(0x4D00, "Right/6"),   K(0x4F00, "End/1"),
    K(0x5000, "Down/2"),     K(0x5100, "PgDn/3"),    K(0x5200, "INS/0"),
    K(0x5230, "Keypad0"),    K(0x4F31, "Keypad1"),   K(0x5032, "Keypad2"),
    K(0x5133, "Keypad3"),    K(0x4B34, "Keypad4"),   K(0x4C35, "Keypad5"),
    K(0x4D36, "Keypad6"),    K(0x4737, "Keypad7"),   K(0x4838, "Keypad8"),
    K(0x4939, "Keypad9"),    K(0x4A2D, "Keypad-"),   K(0x372A, "Keypad*"),
    K(0x532E, "Keypad."),    K(0x4E2B, "Keypad+"),

    K(0x3B00, "F1"),         K(0x3C00, "F2"),        K(0x3D00, "F3"),
    K(0x3E00, "F4"),         K(0x3F00, "F5"),        K(0x4000, "F6"),
    K(0x4100, "F7"),         K(0x4200, "F8"),        K(0x4300, "F9"),
    K(0x4400, "F10"),        K(0x8500, "F11"),       K(0x8600, "F12"),

    K(0x5400, "SF1"),        K(0x5500, "SF2"),       K(0x5600, "SF3"),
    K(0x5700, "SF4"),        K(0x5800, "SF5"),       K(0x5900, "SF6"),
    K(0x5A00, "SF7"),        K(0x5B00, "SF8"),       K(0x5C00, "SF9"),
    K(0x5D00, "SF10"),       K(0x8700, "SF11"),      K(0x8800, "SF12"),

    K(0x5E00, "CF1"),        K(0x5F00, "CF2"),       K(0x6000, "CF3"),
    K(0x6100, "CF4"),        K(0x6200, "CF5"),       K(0x6300, "CF6"),
    K(0x6400, "CF7"),        K(0x6500, "CF8"),       K(0x6600, "CF9"),
    K(0x6700, "CF10"),       K(0x8900, "CF11"),      K(0x8A00, "CF12"),

    K(0x6800, "AF1"),        K(0x6900, "AF2"),       K(0x6A00, "AF3"),
    K(0x6B00, "AF4"),        K(0x6C00, "AF5"),       K(0x6D00, "AF6"),
    K(0x6E00, "AF7"),        K(0x6F00, "AF8"),       K(0x7000, "AF9"),
    K(0x7100, "AF10"),       K(0x8B00, "AF11"),      K(0x8C00, "AF12"),

    K(0x7700, "CTRL+HOME"),  K(0x8400, "CTRL+PGUP"), K(0x7300, "CTRL+LEFT"),
    K(0x7400, "CTRL+RIGHT"), K(0x7500, "CTRL+END"),  K(0x7600, "CTRL+PGDN"),
    K(0x0300, "CTRL 2/@"),   K(0x071E, "CTRL 6/^"),  K(0x0C1F, "CTRL -/_"),
    K(0x0E7F, "CTRL BKSP"),  K(0x1A1B, "CTRL [/{"),  K(0x1B1D, "CTRL ]/}"),
    K(0x1C0A, "CTRL ENTER"), K(0x2B1C, "CTRL \\/|"), K(0x7200, "CTRL PRTSC"),

    K(0x1E01, "CTRL+A"),     K(0x3002, "CTRL+B"),    K(0x2E03, "CTRL+C"),
    K(0x2004, "CTRL+D"),     K(0x1205, "CTRL+E"),    K(0x2106, "CTRL+F"),
    K(0x2207, "CTRL+G"),     K(0x2308, "CTRL+H"),    K(0x1709, "CTRL+I"),
    K(0x240A, "CTRL+J"),     K(0x250B, "CTRL+K"),    K(0x260C, "CTRL+L"),
    K(0x320D, "CTRL+M"),     K(0x310E, "CTRL+N"),    K(0x180F, "CTRL+O"),
    K(0x1910, "CTRL+P"),     K(0x1011, "CTRL+Q"),    K(0x1312, "CTRL+R"),
    K(0x1F13, "CTRL+S"),     K(0x1414, "CTRL+T"),    K(0x1615, "CTRL+U"),
    K(0x2F16, "CTRL+V"),     K(0x1117, "CTRL+W"),    K(0x2D18, "CTRL+X"),
    K(0x1519, "CTRL+Y"),     K(0x2C1A, "CTRL+Z"),
};

// Undoes the upper-casing that COMPILELINE leaves in the descriptions, so "DEL/." reads "Del/."
// again. Calling it on an untouched table changes nothing.
void KEYTABLE_RESET() {
    // The spare copy is found from the current length, so a description may change case in place
    // but never length. For "TAB" the copy starts at 3 + 1 = 4, and the four bytes written end
    // just before it.
    for (KEYENTRY& e : KEYTABLE) STR_CPY(e.desc, e.desc + STR_LEN(e.desc) + 1);
}
