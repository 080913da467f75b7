// NUM: integers to text and back, and one step of CRC-16/CCITT and of CRC-32.
//
// Conversions never write past their areas: a text that does not fit keeps its last
// characters (the lowest digits) and loses the ones in front. A radix of 0 or 1 means 10
// in every routine that takes one.
#include "lib/str/num.h"

#include <array>
#include <cstring>

char NUMBUF[36];  // the last byte is never written: it ends every text built here

namespace {

constexpr u16 INT_AREA = 6;    // INT2STR: "-32767"
constexpr u16 LONG_AREA = 35;  // LONG2STR: every 32-bit value in every radix
constexpr u16 FIELD_SIZE = 11;

inline u16 radix_or_ten(u16 radix) {
    return radix < 2 ? 10 : radix;
}

// Writes the text of value backwards from end - 1 towards start; never before start.
// Returns the first character written.
char* build_back(char* start, char* end, u32 magnitude, bool negative, u16 radix) {
    char* p = end;
    do {
        if (p == start) return p;
        *--p = char(DIGIT2CHAR(u8(magnitude % radix)));
        magnitude /= radix;
    } while (magnitude);
    if (negative && p != start) *--p = '-';
    return p;
}

// Text in the first `area` bytes of NUMBUF, copied with its terminator to dest.
void via_numbuf(char* dest, u32 magnitude, bool negative, u16 radix, u16 area) {
    std::memset(NUMBUF, 0, 35);
    char* first = build_back(NUMBUF, NUMBUF + area, magnitude, negative, radix);
    if (dest) std::memcpy(dest, first, size_t(NUMBUF + area - first) + 1);
}

constexpr std::array<u16, 256> make_crc16() {
    std::array<u16, 256> t{};
    for (u32 i = 0; i < 256; i++) {
        u16 c = u16(i << 8);
        for (int b = 0; b < 8; b++) c = (c & 0x8000) ? u16((c << 1) ^ 0x1021) : u16(c << 1);
        t[i] = c;
    }
    return t;
}

constexpr std::array<u32, 256> make_crc32() {
    std::array<u32, 256> t{};
    for (u32 i = 0; i < 256; i++) {
        u32 c = i;
        for (int b = 0; b < 8; b++) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[i] = c;
    }
    return t;
}

constexpr std::array<u16, 256> CRC16_TABLE = make_crc16();
constexpr std::array<u32, 256> CRC32_TABLE = make_crc32();
static_assert(CRC16_TABLE[1] == 0x1021 && CRC16_TABLE[255] == 0x1EF0);
static_assert(CRC32_TABLE[1] == 0x77073096u && CRC32_TABLE[255] == 0x2D02EF8Du);

template <typename U>
U parse_decimal(const char* text) {
    if (!text) return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t') p++;
    bool negative = false;
    if (*p == '+') {
        p++;
    } else if (*p == '-') {
        negative = true;
        p++;
    }
    U value = 0;
    for (; *p >= '0' && *p <= '9'; p++) value = U(value * 10u + U(*p - '0'));
    return negative ? U(0u - value) : value;
}

}  // namespace

u8 DIGIT2CHAR(u8 digit) {
    return digit < 10 ? u8('0' + digit) : u8(digit + 0x37);
}

void INT2STR(i16 value, char* dest, u16 radix) {
    u32 magnitude = value < 0 ? u32(-i32(value)) : u32(value);
    via_numbuf(dest, magnitude, value < 0, radix_or_ten(radix), INT_AREA);
}

void LONG2STR(char* dest, i32 value, u16 radix) {
    u32 magnitude = value < 0 ? 0u - u32(value) : u32(value);
    via_numbuf(dest, magnitude, value < 0, radix_or_ten(radix), LONG_AREA);
}

FIELDRESULT LONG2FIELD(char* field, i32 value, u16 radix) {
    if (!field) return {0, nullptr};
    u32 magnitude = value < 0 ? 0u - u32(value) : u32(value);
    char* first = build_back(field, field + FIELD_SIZE, magnitude, value < 0, radix_or_ten(radix));
    return {u16(field + FIELD_SIZE - first), first};
}

void UINT2BASE(u16 value, u16 radix, u16 width, char* dest) {
    if (!dest) return;
    radix = radix_or_ten(radix);
    u16 digits = 0;
    for (u16 v = value; v; v = u16(v / radix)) digits++;
    u16 n = digits > width ? digits : width;
    dest[n] = 0;
    for (u16 i = n; i > 0; i--) {
        dest[i - 1] = char(DIGIT2CHAR(u8(value % radix)));
        value = u16(value / radix);
    }
}

void UINT2DEC(u16 value, u16 width, char* dest) {
    UINT2BASE(value, 10, width, dest);
}

void INT2DEC(i16 value, u16 width, char* dest) {
    if (!dest) return;
    if (value < 0) {
        *dest++ = '-';
        UINT2DEC(u16(0u - u16(value)), width, dest);
    } else {
        UINT2DEC(u16(value), width, dest);
    }
}

DIVMOD LONGDIVMOD(u32 value, u16 divisor) {
    if (divisor == 0) divisor = 1;  // no division by zero: the value comes back whole
    // High half first, its remainder carried into the low half, as two 32-by-16 steps.
    u32 hi = value >> 16, lo = value & 0xFFFF;
    u32 qhi = hi / divisor, r = hi % divisor;
    u32 step = (r << 16) | lo;
    u32 qlo = step / divisor;
    return {(qhi << 16) | qlo, u16(step % divisor)};
}

u16 LONGDIV(u32 value, u16 divisor) {
    // A quotient that does not fit 16 bits (or a divisor of 0) gives FFFFh.
    if (divisor == 0) return 0xFFFF;
    u32 q = value / divisor;
    return q > 0xFFFF ? u16(0xFFFF) : u16(q);
}

i16 STR2INT(const char* text) {
    return i16(parse_decimal<u16>(text));
}

i32 STR2LONG(const char* text) {
    return i32(parse_decimal<u32>(text));
}

u16 CRC16_UPDATE(u8 byte, u16 crc) {
    return u16(CRC16_TABLE[u8((crc >> 8) ^ byte)] ^ u16(crc << 8));
}

u32 CRC32_UPDATE(u8 byte, u32 crc) {
    return CRC32_TABLE[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}
