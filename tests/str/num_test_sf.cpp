/*
 * Runs the number routines of num.h over tables of inputs and expected results: integers to text,
 * text to integers, 32-bit division and CRC steps. Where a converter writes into a caller's
 * buffer, the table loops fill that buffer with CANARY first, so a stray write or a lost
 * terminator shows. Two tests also look at NUMBUF, a global area, and expect its last byte to stay
 * zero after a conversion. The failure messages print the input, since one loop serves a whole
 * table.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "lib/str/num.h"

namespace {

constexpr char CANARY = 0x7E;

// Negative values print as a minus sign and the magnitude in any radix, so -1 in radix 16 is "-1"
// and not "FFFF". Radix 0 and 1 cannot form digits and give decimal: 12 with either prints "12".
TEST(Num, IntToText) {
    struct Case {
        i16 value;
        u16 radix;
        const char* want;
    } cases[] = {
        {0, 10, "0"},           {-5, 10, "-5"},       {255, 16, "FF"},        {12, 0, "12"},
        {12, 1, "12"},          {32767, 10, "32767"}, {-32767, 10, "-32767"}, {-32767, 8, "-77777"},
        {-32768, 10, "-32768"}, {35, 36, "Z"},        {-1, 16, "-1"},
    };
    for (const Case& c : cases) {
        char dest[16];
        std::memset(dest, CANARY, sizeof dest);
        INT2STR(c.value, dest, c.radix);
        EXPECT_STREQ(dest, c.want) << c.value << " radix " << c.radix;
    }
}

// 255 has eight binary digits, of which six remain. -32768 in octal is already the six digits
// 100000, so there the minus sign is what gets lost.
TEST(Num, IntToTextStaysInItsSixBytes) {
    // Texts longer than six characters keep their lowest digits; dest gets at most seven
    // bytes and NUMBUF's last byte is never written.
    struct Case {
        i16 value;
        u16 radix;
        const char* want;
    } cases[] = {
        {255, 2, "111111"},
        {-32768, 8, "100000"},
        {-32768, 2, "000000"},
    };
    for (const Case& c : cases) {
        char dest[16];
        std::memset(dest, CANARY, sizeof dest);
        INT2STR(c.value, dest, c.radix);
        EXPECT_STREQ(dest, c.want) << c.value << " radix " << c.radix;
        // Six characters and the terminator fill dest[0] to dest[6], which makes dest[7] the first
        // byte that must stay untouched.
        EXPECT_EQ(dest[7], CANARY);
        EXPECT_EQ(NUMBUF[35], 0);
    }
}

TEST(Num, LongToText) {
    struct Case {
        i32 value;
        u16 radix;
        std::string want;
    } cases[] = {
        {INT32_MIN, 10, "-2147483648"},
        {65536, 16, "10000"},
        {0, 10, "0"},
        {-1, 36, "-1"},
        {INT32_MAX, 36, "ZIK0ZJ"},
        {INT32_MIN, 2, "-1" + std::string(31, '0')},  // the longest text: 33 characters
        {-1, 2, "-1"},
        {1234, 0, "1234"},
    };
    for (const Case& c : cases) {
        // The longest text, 33 characters, ends with its terminator at dest[33], so 40 bytes leave
        // room for the canary check at dest[34].
        char dest[40];
        std::memset(dest, CANARY, sizeof dest);
        LONG2STR(dest, c.value, c.radix);
        EXPECT_EQ(std::string(dest), c.want) << c.value << " radix " << c.radix;
        EXPECT_EQ(dest[c.want.size() + 1], CANARY);
        EXPECT_EQ(NUMBUF[35], 0);
    }
    // A short text after a long one: the area is cleared first.
    char dest[40];
    LONG2STR(dest, INT32_MIN, 2);
    LONG2STR(dest, 7, 10);
    EXPECT_STREQ(dest, "7");
}

// The text is right-aligned in an eleven-byte field, and the result tells where it begins and how
// long it is. 1234 has four digits, so start is field + 7 and count is 4; the seven bytes before
// it keep their old contents.
TEST(Num, LongToField) {
    struct Case {
        i32 value;
        u16 radix;
        const char* text;
    } cases[] = {
        {1234, 10, "1234"},
        {0, 10, "0"},
        {INT32_MIN, 10, "-2147483648"},
        {INT32_MIN, 9, "-5478773672"},
        {-255, 16, "-FF"},
        {INT32_MIN, 2, "00000000000"},  // does not fit: the lowest eleven digits
    };
    for (const Case& c : cases) {
        char field[16];
        std::memset(field, CANARY, sizeof field);
        FIELDRESULT r = LONG2FIELD(field, c.value, c.radix);
        u16 n = u16(std::strlen(c.text));
        EXPECT_EQ(r.count, n) << c.text;
        EXPECT_EQ(r.start, field + 11 - n) << c.text;
        // The length has to come from count, because the text has no terminator to stop at.
        EXPECT_EQ(std::string(r.start, r.count), c.text);
        for (int i = 0; i < 11 - n; i++) EXPECT_EQ(field[i], CANARY) << c.text;
        EXPECT_EQ(field[11], CANARY) << "no terminator";
    }
}

// The width is a minimum filled with leading zeros and never cuts digits: 12345 with width 2 stays
// whole. Zero with width 0 has no digits at all and gives the empty text.
TEST(Num, UnsignedWithWidth) {
    struct Case {
        u16 value, radix, width;
        const char* want;
    } cases[] = {
        {0, 10, 0, ""},
        {0, 10, 1, "0"},
        {5, 10, 2, "05"},
        {12345, 10, 2, "12345"},
        {65535, 16, 0, "FFFF"},
        {255, 16, 4, "00FF"},
        {65535, 2, 0, "1111111111111111"},
        {7, 0, 3, "007"},
    };
    for (const Case& c : cases) {
        char dest[24];
        std::memset(dest, CANARY, sizeof dest);
        UINT2BASE(c.value, c.radix, c.width, dest);
        EXPECT_STREQ(dest, c.want) << c.value << " radix " << c.radix << " width " << c.width;
    }
    char dest[24];
    UINT2DEC(5, 2, dest);
    EXPECT_STREQ(dest, "05");

    // The sign is not counted in the width: -5 with width 3 becomes "-005", four characters.
    struct Signed {
        i16 value;
        u16 width;
        const char* want;
    } signed_cases[] = {
        {-5, 3, "-005"},
        {-32768, 0, "-32768"},
        {7, 0, "7"},
        {0, 2, "00"},
    };
    for (const Signed& c : signed_cases) {
        INT2DEC(c.value, c.width, dest);
        EXPECT_STREQ(dest, c.want) << c.value;
    }
}

TEST(Num, DigitsAndDivision) {
    EXPECT_EQ(DIGIT2CHAR(0), '0');
    EXPECT_EQ(DIGIT2CHAR(9), '9');
    EXPECT_EQ(DIGIT2CHAR(10), 'A');
    EXPECT_EQ(DIGIT2CHAR(35), 'Z');

    struct Case {
        u32 value;
        u16 divisor;
        u32 quotient;
        u16 remainder;
    } cases[] = {
        {0x12345678, 1, 0x12345678, 0}, {0xFFFFFFFF, 0xFFFF, 0x10001, 0},
        {0xFFFFFFFF, 10, 429496729, 5}, {1000000, 7, 142857, 1},
        {0x00010000, 3, 21845, 1},  // the high half's remainder carries into the low half
        {0xABCD, 0, 0xABCD, 0},     // divisor 0 taken as 1
    };
    for (const Case& c : cases) {
        DIVMOD r = LONGDIVMOD(c.value, c.divisor);
        EXPECT_EQ(r.quotient, c.quotient) << c.value << " / " << c.divisor;
        EXPECT_EQ(r.remainder, c.remainder) << c.value << " / " << c.divisor;
    }
    EXPECT_EQ(LONGDIV(100000, 2), 50000);
    // 0x1FFFE / 2 is exactly 0xFFFF, the largest quotient that fits in 16 bits, so this is a true
    // result and the next one a clamped one.
    EXPECT_EQ(LONGDIV(0x1FFFE, 2), 0xFFFF);
    EXPECT_EQ(LONGDIV(0xFFFFFFFF, 2), 0xFFFF);  // too big: saturates
    // Divisor 0 yields the saturated value here, whereas LONGDIVMOD above divides by 1 instead.
    EXPECT_EQ(LONGDIV(5, 0), 0xFFFF);
}

// Leading spaces and tabs are skipped, one sign is accepted, and digits are read up to the first
// other character; with no digits the result is 0. Overflow wraps to 16 bits: 70000 - 65536 =
// 4464, and 32768 becomes -32768.
TEST(Num, TextToInteger) {
    struct Case {
        const char* text;
        i16 want;
    } cases[] = {
        {"", 0},          {"   ", 0},         {"+", 0},          {"-", 0},   {"70000", 4464},
        {"12abc", 12},    {" -7", -7},        {"\t+42", 42},     {"--5", 0}, {"- 5", 0},
        {"32767", 32767}, {"-32768", -32768}, {"32768", -32768}, {"abc", 0}, {"1 2", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(STR2INT(c.text), c.want) << '[' << c.text << ']';
    EXPECT_EQ(STR2INT(nullptr), 0);

    struct LongCase {
        const char* text;
        i32 want;
    } longs[] = {
        {"-2147483648", INT32_MIN}, {"2147483647", INT32_MAX},
        {"4294967296", 0},  // wraps in 32 bits
        {"70000", 70000},           {" \t-12x", -12},
    };
    for (const LongCase& c : longs) EXPECT_EQ(STR2LONG(c.text), c.want) << c.text;
}

// The routines take one byte and the running value and return the next value, so the caller
// chooses the start value and does the final inversion. CRC-32 starts here from all ones and is
// inverted at the end to reach its well-known check value.
TEST(Num, CrcSteps) {
    const char* check = "123456789";
    u16 crc16 = 0;
    for (const char* p = check; *p; p++) crc16 = CRC16_UPDATE(u8(*p), crc16);
    EXPECT_EQ(crc16, 0x31C3);
    crc16 = 0xFFFF;  // the same bytes from another start value
    for (const char* p = check; *p; p++) crc16 = CRC16_UPDATE(u8(*p), crc16);
    EXPECT_EQ(crc16, 0x29B1);

    u32 crc32 = 0xFFFFFFFF;
    for (const char* p = check; *p; p++) crc32 = CRC32_UPDATE(u8(*p), crc32);
    EXPECT_EQ(~crc32, 0xCBF43926u);
    EXPECT_EQ(CRC32_UPDATE(0, 0), 0u);  // no initial value or final inversion applied
}

}  // namespace
