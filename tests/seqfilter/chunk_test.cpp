// FILTER_CHUNK shows a stretch of text along a row in one go and writes it from the input
// buffer, and draws repeats and patterns a row at a time. Whatever the input and the
// screen's setup, the screen, the cursors, the attribute and the output file must end
// exactly as FILTER_BYTE on every byte leaves them, drawing one cell at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "lib/dos/dos.h"
#include "pc/bios.h"
#include "pc/settings.h"
#include "seqfilter/screen_helpers.h"
#include "tests/support/testutil.h"

using namespace sftest;

namespace {

struct ScreenSetup {
    const char* name;
    bool mono;
    int rows;
    bool cursor;          // OPTIONS bit 3: the hardware cursor follows
    bool lastypos;        // SAVELASTYPOS
    int left, right;      // the window's columns (the view window: 0 and 79)
    int top = 1;          // the window's rows (the view window: 1 and the last)
    int bottom = -1;      // -1: the screen's last row
    u16 options_off = 0;  // OPTIONS bits cleared after the window opens (2: LF, 4: CR)
};

struct Ending {
    std::string page, out;
    u16 xpos, ypos;
    u8 winrow, lastypos;
    u16 hw_cursor;
    u8 attr;
};

void open_as(const ScreenSetup& s) {
    pc::settings().mono = s.mono;
    pc::settings().rows = s.rows;
    // The library's switches outlive the machine: back to their values at load.
    VIDEO.OPTIONS = u16(VIDEO.OPTIONS | 8);
    SAVELASTYPOS = 0;
    open_view();
    if (!s.cursor) VIDEO.OPTIONS = u16(VIDEO.OPTIONS & ~8);
    VIDEO.OPTIONS = u16(VIDEO.OPTIONS & ~s.options_off);
    SAVELASTYPOS = s.lastypos;
    const int bottom = s.bottom < 0 ? VIDEO.ROWS - 1 : s.bottom;
    if (s.left != 0 || s.right != VIDEO.COLS - 1 || s.top != 1 || bottom != VIDEO.ROWS - 1) {
        WINDOW_(1, u16(s.top), u16(s.left), u16(bottom), u16(s.right));
        WINCLS();
    }
}

Ending ending(std::string out) {
    Ending e;
    e.page = page();
    e.out = std::move(out);
    e.xpos = VIDEO.XPOS;
    e.ypos = VIDEO.YPOS;
    e.winrow = WINDOW.WINROW;
    e.lastypos = LASTYPOS;
    e.hw_cursor = pc::rw(pc::BDA_SEG, pc::bios::bda::CURSOR_POS);
    e.attr = VIDEO.ATTR;
    return e;
}

Ending by_bytes(const ScreenSetup& s, const std::string& input) {
    open_as(s);
    return ending(feed(input));
}

// The input in chunks of `chunk` bytes through FILTER_CHUNK, the output into a file.
Ending by_chunks(const ScreenSetup& s, const std::string& input, size_t chunk) {
    testutil::TempDir dir;
    const std::string path = dir.file("out.txt");
    open_as(s);
    OUTHANDLE = FILECREATE(path.c_str(), 0);
    EXPECT_NE(OUTHANDLE, 0);
    for (size_t at = 0; at < input.size(); at += chunk) {
        const size_t n = std::min(chunk, input.size() - at);
        std::memcpy(INBUF, input.data() + at, n);
        INCOUNT = u16(n);
        FILTER_CHUNK();
    }
    Ending e = ending("");
    FILECLOSE(OUTHANDLE);
    OUTHANDLE = 0;
    e.out = testutil::read_file(path);
    return e;
}

// Text stretches of every length up to past a row, between sequences, AVATAR codes and
// line controls: a fixed pseudo-random mix.
std::string mixed_input(unsigned seed, size_t size) {
    static const char* const BREAKS[] = {
        "\x1b[1;33;44m",
        "\x1b[0m",
        "\x1b[5C",
        "\x1b[2D",
        "\x1b[3;70H",
        "\x1b[K",
        "\r\n",
        "\r",
        "\n",
        "\t",
        "\b",
        "\x16\x01\x1e",
        "\x19#\x07",
        "\x16\x08\x05\x4a",
        "\x16\x07",
        "\x0c",
        "\x1b[s",
        "\x1b[u",
        "\x1b[2J",
        "\x16\x19\x02"
        "ab\x03",
        "\x1b",
        "\x1b[",
        "\x00",
        "\x1b[0;1;33;44;5m",
        "\x1b[[1;;31[m",
        "\x1b[1234567890;1234567890;1234567890;1234567890;1234567890;9m"};
    std::string s;
    while (s.size() < size) {
        seed = seed * 1103515245u + 12345u;
        const unsigned len = (seed >> 8) % 170;
        for (unsigned i = 0; i < len; i++) {
            seed = seed * 1103515245u + 12345u;
            s.push_back(char(0x1C + (seed >> 16) % (0x100 - 0x1C)));
        }
        seed = seed * 1103515245u + 12345u;
        const char* b = BREAKS[(seed >> 12) % (sizeof BREAKS / sizeof BREAKS[0])];
        s.append(b, b[0] ? std::strlen(b) : 1);
    }
    return s;
}

void expect_same(const Ending& got, const Ending& want) {
    EXPECT_TRUE(got.page == want.page);
    EXPECT_TRUE(got.out == want.out);
    EXPECT_EQ(got.xpos, want.xpos);
    EXPECT_EQ(got.ypos, want.ypos);
    EXPECT_EQ(got.winrow, want.winrow);
    EXPECT_EQ(got.lastypos, want.lastypos);
    EXPECT_EQ(got.hw_cursor, want.hw_cursor);
    EXPECT_EQ(got.attr, want.attr);
}

TEST(FilterChunk, EndsAsEveryByteThroughTheFilter) {
    const ScreenSetup setups[] = {
        {"colour view window", false, 25, true, false, 0, 79},
        {"mono, 50 rows", true, 50, true, true, 0, 79},
        {"no hardware cursor", false, 25, false, true, 0, 79},
        {"narrow window", false, 43, true, false, 7, 40},
        {"window to the last column but one", false, 25, true, true, 3, 78},
    };
    const size_t chunks[] = {16384, 61, 1};
    const pc::Settings saved = pc::settings();
    for (const auto& s : setups) {
        for (unsigned seed = 1; seed <= 3; seed++) {
            const std::string input = mixed_input(seed, 40000);
            const Ending want = by_bytes(s, input);
            for (size_t chunk : chunks) {
                SCOPED_TRACE(std::string(s.name) + ", seed " + std::to_string(seed) +
                             ", chunks of " + std::to_string(chunk));
                expect_same(by_chunks(s, input, chunk), want);
            }
        }
    }
    pc::settings() = saved;
}

struct Random {
    unsigned state;
    unsigned operator()(unsigned n) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % n;
    }
};

// Characters to repeat or to put in a pattern: mostly plain, now and then one that WRTSTR
// acts on (CR, LF, BS, TAB, FF), a zero byte, ESC, a code of the stage, or one that the
// one-character writer takes only one at a time.
u8 drawn_character(Random& rnd) {
    static const u8 SPECIAL[] = {0x0D, 0x0A, 0x08, 0x09, 0x0C, 0x00, 0x1B,
                                 0x16, 0x19, 0x01, 0x0B, 0x0E, 0x1A, 0xFF};
    if (rnd(6) == 0) return SPECIAL[rnd(sizeof SPECIAL)];
    return u8(0x20 + rnd(0xE0));
}

// Something that moves the cursor or changes the attribute, as a pattern may hold it too.
std::string move_or_attribute(Random& rnd) {
    switch (rnd(6)) {
        case 0:  // go to, rows and columns up to past the window and the screen
            return std::string("\x16\x08") + char(rnd(60)) + char(rnd(100));
        case 1:
            return std::string("\x16\x01") + char(rnd(256));  // attribute 0 among them
        case 2:
            return "\x16\x04";
        case 3:
            return "\r\n";
        case 4:
            return "\x1b[" + std::to_string(rnd(30)) + "C";
        default:
            return "\x16\x02";
    }
}

std::string repeat(Random& rnd) {
    const unsigned count = rnd(3) == 0 ? rnd(256) : 200 + rnd(56);
    return std::string("\x19") + char(drawn_character(rnd)) + char(count);
}

// A pattern of repeats, text, moves and now and then a pattern command, with the length it
// announces (short of the bytes, past the room, or 0 now and then) and a count.
std::string pattern(Random& rnd) {
    std::string body;
    const unsigned pieces = 1 + rnd(6);
    for (unsigned i = 0; i < pieces; i++) {
        switch (rnd(5)) {
            case 0:
            case 1:
                body += repeat(rnd);
                break;
            case 2:
                for (unsigned n = rnd(90); n; n--) body.push_back(char(drawn_character(rnd)));
                break;
            case 3:
                body += move_or_attribute(rnd);
                break;
            default:
                body += std::string("\x16\x19\x02") + "ab" + char(3);
                break;
        }
    }
    unsigned length = unsigned(body.size());
    if (length > 255) length = 255;
    if (rnd(8) == 0) length = rnd(256);
    body.resize(length, 'z');
    const unsigned count = rnd(4) == 0 ? rnd(256) : 1 + rnd(12);
    return std::string("\x16\x19") + char(length) + body + char(count);
}

// Repeats and patterns among text, clears, moves and attributes.
std::string drawing_input(Random& rnd, size_t size) {
    std::string s;
    while (s.size() < size) {
        switch (rnd(8)) {
            case 0:
            case 1:
                s += repeat(rnd);
                break;
            case 2:
                s += pattern(rnd);
                break;
            case 3:
                s += move_or_attribute(rnd);
                break;
            case 4: {
                static const char* const CLEARS[] = {"\x1b[2J", "\x1b[K", "\x0c", "\x16\x07",
                                                     "\x16\x0c\x1e\x03\x28"};
                s += CLEARS[rnd(sizeof CLEARS / sizeof CLEARS[0])];
                break;
            }
            default:
                for (unsigned n = rnd(120); n; n--) s.push_back(char(0x20 + rnd(0x5F)));
                break;
        }
    }
    return s;
}

// A window anywhere on a screen of any height, now and then reaching past its edges.
ScreenSetup random_window(Random& rnd) {
    static const int ROWS[] = {25, 28, 43, 50};
    ScreenSetup s{"random window", rnd(4) == 0, ROWS[rnd(4)], rnd(5) != 0, rnd(2) == 0, 0, 79};
    s.top = int(rnd(unsigned(s.rows)));
    s.bottom = s.top + int(rnd(unsigned(s.rows - s.top)));
    if (rnd(6) == 0) s.bottom = s.rows + int(rnd(4));
    s.left = int(rnd(60));
    s.right = s.left + int(rnd(unsigned(80 - s.left)));
    if (rnd(6) == 0) s.right = 80 + int(rnd(20));
    return s;
}

// The input through FILTER_CHUNK in chunks of every size asked, against every byte
// through the filter, on the screen set up by `s`.
void expect_chunks_as_bytes(const ScreenSetup& s, const std::string& input, unsigned seed) {
    const Ending want = by_bytes(s, input);
    for (size_t chunk : {16384, 61, 1}) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ": rows " + std::to_string(s.rows) +
                     ", window " + std::to_string(s.top) + "-" + std::to_string(s.bottom) + " x " +
                     std::to_string(s.left) + "-" + std::to_string(s.right) + ", options off " +
                     std::to_string(s.options_off) + ", chunks of " + std::to_string(chunk));
        expect_same(by_chunks(s, input, chunk), want);
    }
}

TEST(FilterChunk, RepeatsAndPatternsDrawAsCellByCell) {
    const pc::Settings saved = pc::settings();
    for (unsigned seed = 1; seed <= 24; seed++) {
        Random rnd{seed};
        const ScreenSetup s = random_window(rnd);
        expect_chunks_as_bytes(s, drawing_input(rnd, 6000), seed);
    }
    pc::settings() = saved;
}

// Lines that fill the window's rows to their last column, so that the text cursor wraps
// to the row below, each ended by CR LF: at the bottom the two scroll the window twice. Now
// and then an attribute or a move among them, a line a cell short or long, and a lone CR or
// LF, on screens and windows where the line ends are done at once and where they are not.
TEST(FilterChunk, LineEndsAfterAWrapPastTheLastRowEndAsEveryByte) {
    ScreenSetup setups[] = {
        {"colour view window", false, 25, true, true, 0, 79},
        {"mono, 50 rows, no LASTYPOS", true, 50, true, false, 0, 79},
        {"no hardware cursor", false, 25, false, true, 0, 79},
        {"a right edge short of the screen's", false, 25, true, true, 0, 50},
        {"a left edge past column 0", false, 25, true, true, 5, 79},
        {"a window of one row", false, 25, true, true, 0, 79, 12, 12},
        {"a window of two rows", false, 25, true, true, 0, 79, 3, 4},
        {"a bottom past the screen", false, 25, true, true, 0, 79, 2, 30},
        {"CR switched off", false, 25, true, true, 0, 79},
        {"LF switched off", false, 25, true, true, 0, 79},
    };
    setups[8].options_off = 4;
    setups[9].options_off = 2;
    const pc::Settings saved = pc::settings();
    for (unsigned seed = 1; seed <= 3; seed++) {
        for (const ScreenSetup& setup : setups) {
            Random rnd{seed};
            std::string input;
            while (input.size() < 12000) {
                unsigned width = 80;
                if (rnd(8) == 0) width = 79 + rnd(3);
                for (unsigned i = 0; i < width; i++) input.push_back(char(0x20 + rnd(0x5F)));
                switch (rnd(10)) {
                    case 0:
                        input += "\x1b[1;3" + std::to_string(rnd(8)) + "m";
                        break;
                    case 1:
                        input += "\r";
                        break;
                    case 2:
                        input += "\n";
                        break;
                    case 3:
                        input += std::string("\x16\x08") + char(1 + rnd(30)) + char(1);
                        break;
                    default:
                        break;
                }
                input += "\r\n";
            }
            expect_chunks_as_bytes(setup, input, seed);
        }
    }
    pc::settings() = saved;
}

// Short text among a thick mix of commands, as a capture of a full-screen session holds
// them: line ends (many on the window's last row, so that the window scrolls), moves,
// attributes, clears of all kinds and short repeats, now and then a control character.
std::string command_input(Random& rnd, size_t size) {
    std::string s;
    while (s.size() < size) {
        for (unsigned n = rnd(4) == 0 ? 0 : rnd(9); n; n--) {
            static const char OTHERS[] = {'\x0b', '\x01', '\x06', '\x08', '\x09', '\x07'};
            s.push_back(rnd(20) == 0 ? OTHERS[rnd(sizeof OTHERS)] : char(0x20 + rnd(0x5F)));
        }
        switch (rnd(14)) {
            case 0:
            case 1:
                s += "\r\n";
                break;
            case 2:
                s += rnd(2) ? "\r" : "\n";
                break;
            case 3:
                s += std::string("\x16\x01") + char(rnd(256));
                break;
            case 4:
                s += std::string("\x16") + char(2 + rnd(6));  // ^V ^B to ^V ^G
                break;
            case 5:
                // Rows and columns from 0 to past the window and the screen; the last rows
                // more often, so that line ends there scroll.
                s += std::string("\x16\x08") + char(rnd(3) ? 20 + rnd(35) : rnd(60)) +
                     char(rnd(100));
                break;
            case 6:
                s += std::string("\x16\x0c") + char(rnd(256)) + char(rnd(30)) + char(rnd(100));
                break;
            case 7:
                s += std::string("\x16\x0a") + char(rnd(4)) + char(rnd(30)) + char(rnd(90)) +
                     char(rnd(60)) + char(rnd(100));
                break;
            case 8:
                s += std::string("\x19") + char(drawn_character(rnd)) + char(rnd(41));
                break;
            case 9:
                s += rnd(4) == 0 ? "\x0c" : "\x1b[K";
                break;
            case 10:
                s += "\x1b[" + std::to_string(rnd(60)) + ";" + std::to_string(rnd(100)) + "H";
                break;
            case 11:
                s += "\x1b[" + std::to_string(rnd(2)) + ";3" + std::to_string(rnd(8)) + "m";
                break;
            case 12:
                s += rnd(3) == 0 ? "\x1b[J" : "\x1b[2C";
                break;
            default:
                s += pattern(rnd);
                break;
        }
    }
    return s;
}

TEST(FilterChunk, DenseCommandsEndAsEveryByteThroughTheFilter) {
    const pc::Settings saved = pc::settings();
    for (unsigned seed = 1; seed <= 24; seed++) {
        Random rnd{seed};
        ScreenSetup s = seed <= 4
                            ? ScreenSetup{"view window", seed % 2 == 0, 25, true, seed > 2, 0, 79}
                            : random_window(rnd);
        // Now and then line ends that only move down, or only go to the row's start.
        if (rnd(4) == 0) s.options_off = u16(rnd(2) ? 2 : 4);
        expect_chunks_as_bytes(s, command_input(rnd, 8000), seed);
    }
    pc::settings() = saved;
}

// ANSI sequences of every shape among short text and line ends: parameters of one to
// many digits, empty ones, runs of ";" up to past the text a sequence keeps, a "[" inside,
// no "[" at all, five parameters and more, each final (a report, a letter with no effect),
// a sequence cut by an ESC, a zero byte or an AVATAR code, and one left open at the end.
std::string sequence_input(Random& rnd, size_t size) {
    static const char FINALS[] = "ABCDHfsunJKmzM";
    std::string s;
    while (s.size() < size) {
        for (unsigned n = rnd(7); n; n--) s.push_back(char(0x20 + rnd(0x5F)));
        if (rnd(8) == 0) s += rnd(2) ? "\r\n" : "\n";
        s += '\x1b';
        if (rnd(10) != 0) s += '[';
        const unsigned params = rnd(7);
        for (unsigned i = 0; i < params; i++) {
            if (i) s += rnd(12) == 0 ? std::string(1 + rnd(60), ';') : ";";
            switch (rnd(8)) {
                case 0:
                    break;  // empty
                case 1:
                    s += std::to_string(rnd(100000));
                    break;
                case 2:
                    s += '[';
                    break;
                default:
                    s += std::to_string(rnd(50));
                    break;
            }
        }
        switch (rnd(20)) {
            case 0:
                break;  // the next sequence's ESC starts afresh
            case 1:
                s += '\0';
                break;
            case 2:
                s += std::string("\x16\x01") + char(rnd(256));
                break;
            case 3:
                s += "\x19#\x05";
                break;
            default:
                s += FINALS[rnd(sizeof FINALS - 1)];
                break;
        }
    }
    return s;
}

TEST(FilterChunk, AnsiSequencesOfEveryShapeEndAsEveryByteThroughTheFilter) {
    const pc::Settings saved = pc::settings();
    for (unsigned seed = 1; seed <= 16; seed++) {
        Random rnd{seed};
        const ScreenSetup s = seed <= 2
                                  ? ScreenSetup{"view window", seed == 2, 25, true, true, 0, 79}
                                  : random_window(rnd);
        std::string input = sequence_input(rnd, 6000);
        if (seed % 2) input += "\x1b[12;3";  // open when the input ends
        expect_chunks_as_bytes(s, input, seed);
    }
    pc::settings() = saved;
}

// Sequences of the usual shapes and longer ones in the last bytes of the input buffer, so
// that the buffer's end falls before, inside and after each: one ending there is read only
// as far as the buffer, and one cut there goes on in the next chunk.
TEST(FilterChunk, SequencesAtTheInputBuffersEndEndAsEveryByte) {
    const char* const tails[] = {"\x1b[1;33;44;5mab\x1b[12;34Hc\x1b[m\x1b[0;1md\x1b[5C",
                                 "\x1b[2;37;40;2m\x1b[K\x1b[s\x1b[3A\x1b[u\x1b[1;;2m\x1b[99D"};
    const ScreenSetup s{"view window", false, 25, true, true, 0, 79};
    for (const char* tail : tails) {
        for (size_t before = INBUF_SIZE - 24; before <= INBUF_SIZE; before++) {
            std::string input;
            while (input.size() < before) input += input.size() % 97 == 96 ? '\n' : 'x';
            input += tail;
            input += "yz";
            expect_chunks_as_bytes(s, input, unsigned(before));
        }
    }
}

// Clears, area clears and scrolls whole in the chunk, among text: FFh operands, which
// leave the operand awaited, in each place; a pattern's unfinished area command before one.
TEST(FilterChunk, AreaCommandsWithAwaitedOperandsEndAsEveryByte) {
    const ScreenSetup view{"view window", false, 25, true, true, 0, 79};
    static const char* const CASES[] = {
        "ab\x0c"
        "cd\x0c\x0c",
        "\x16\x0c\x1e\x03\x28xy",
        "\x16\x0c\xff\x1e\x03\x28xy",
        "\x16\x0c\x1e\xff\x03\x28xy",
        "\x16\x0c\x1e\x03\xff\x28xy",
        "\x16\x0a\x02\x03\x05\x14\x40xy",
        "\x16\x0a\xff\x02\x03\x05\x14\x40xy",
        "\x16\x0a\x02\x03\x05\xff\x14\x40xy",
        "\x16\x0a\x02\x03\x05\x14\xffxy",
        "\x16\x19\x04\x16\x0c\x1e\x02\x01"
        "\x16\x0c\x4f\x02\x30zz",
        "\x16\x19\x05\x16\x0a\x01\x02\x03\x01"
        "\x16\x0a\x01\x02\x03\x14\x40zz",
    };
    for (const char* c : CASES) {
        SCOPED_TRACE(testing::PrintToString(std::string(c)));
        // Text over the window first, so that the clears and scrolls show.
        std::string input;
        for (int row = 0; row < 30; row++) input += "row " + std::to_string(row) + " text\r\n";
        expect_chunks_as_bytes(view, input + c + "end", 0);
    }
}

}  // namespace

namespace {

// A pattern that ends inside a ^V ^H leaves the row it got in its slot: the next ^V ^H
// takes it for its row and its own first operand for the column, and its second is text.
// So do the commands in one chunk, whole, as byte by byte.
TEST(FilterChunk, APatternsUnfinishedGotoLendsItsRowToTheNext) {
    const ScreenSetup view{"view window", false, 25, true, true, 0, 79};
    const std::string input = std::string("\x16\x19\x03\x16\x08\x05\x01") + "\x16\x08\x0a\x14" +
                              "X\x19-\x05" + "\x16\x01\x1e" + "\x16\x08\x03\x03" + "Y";
    by_bytes(view, input);
    // Row 5 from the pattern, column 10.
    EXPECT_EQ(text(1 + 4, 9, 2), "\x14X");
    expect_chunks_as_bytes(view, input, 0);
}

}  // namespace
