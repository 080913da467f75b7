// Many cells in one call against the general writer: a repeat or a stretch of text drawn
// in one go must leave everything (video memory, the cursor, the hardware cursor, the
// window record, LASTYPOS, the scroll-back store) as the same characters written one at a
// time through FWRTSTR do, and so must text drawn across rows with the scrolls done at
// once; a clear to the end of the window done as one fill as the clears of its rows one by
// one do. From random screens, windows and cursors, on the one
// machine: each way runs from the same saved state and the results are compared.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lib/dos/dos.h"
#include "lib/scrl/scrl.h"
#include "lib/video/vidint.h"
#include "video/vidtest.h"

namespace {

// Where in memory a write may change something: the vector table and the BIOS data area,
// the video segment, the scroll-back block. (The bounds tests hold that nothing else
// changes.)
struct Span {
    u32 at, bytes;
};
std::vector<Span> g_spans;

void choose_spans() {
    g_spans = {{0, 0x600}, {pc::lin(VIDEO.VSEG, 0), 0x10000}};
    if (SCRL.SEG) g_spans.push_back({pc::lin(SCRL.SEG, 0), 0x10000});
}

// Everything a write may read or change, the writer's cached row included.
struct Machine {
    std::vector<u8> ram;
    VIDEO_REC video;
    WINDOW_REC window;
    u8 lastypos, savelastypos;
    SCRL_REC scrl;
    vid::Run run;
    vid::RefreshKey key;
    u32 page_base, page_room;

    void save() {
        ram.clear();
        for (const Span& s : g_spans)
            ram.insert(ram.end(), pc::RAM + s.at, pc::RAM + s.at + s.bytes);
        video = VIDEO;
        window = WINDOW;
        lastypos = LASTYPOS;
        savelastypos = SAVELASTYPOS;
        scrl = SCRL;
        run = vid::g_run;
        key = vid::g_refresh_key;
        page_base = vid::g_page_base;
        page_room = vid::g_page_room;
    }
    void load() const {
        const u8* p = ram.data();
        for (const Span& s : g_spans) {
            std::memcpy(pc::RAM + s.at, p, s.bytes);
            p += s.bytes;
        }
        VIDEO = video;
        WINDOW = window;
        LASTYPOS = lastypos;
        SAVELASTYPOS = savelastypos;
        SCRL = scrl;
        vid::g_run = run;
        vid::g_refresh_key = key;
        vid::g_page_base = page_base;
        vid::g_page_room = page_room;
    }
};

// What the two ways are compared on; the timer's tick count is left out.
std::string memory_difference(const Machine& a, const Machine& b) {
    u32 i = 0;
    for (const Span& s : g_spans)
        for (u32 at = s.at; at < s.at + s.bytes; ++at, ++i)
            if (a.ram[i] != b.ram[i] && !(at >= 0x46C && at < 0x471)) {
                char buf[80];
                snprintf(buf, sizeof buf, "byte %05X: %02X, general writer %02X", at, a.ram[i],
                         b.ram[i]);
                return buf;
            }
    return "";
}

std::string difference(const Machine& a, const Machine& b) {
    if (a.ram != b.ram) {
        std::string d = memory_difference(a, b);
        if (!d.empty()) return d;
    }
    if (std::memcmp(&a.video, &b.video, sizeof a.video))
        return "VIDEO: XPOS " + std::to_string(a.video.XPOS) + " YPOS " +
               std::to_string(a.video.YPOS) + ", general writer XPOS " +
               std::to_string(b.video.XPOS) + " YPOS " + std::to_string(b.video.YPOS);
    if (std::memcmp(&a.window, &b.window, sizeof a.window)) return "WINDOW";
    if (a.lastypos != b.lastypos) return "LASTYPOS";
    if (std::memcmp(&a.scrl, &b.scrl, sizeof a.scrl)) return "SCRL";
    return "";
}

// The general writer on one character: FWRTSTR of one byte of a far copy of the text,
// which both ways find in memory.
u16 g_far = 0;
constexpr u16 FAR_BYTES = 512;

u16 drawn_one_by_one(const u8* text, u8 c, u16 n) {
    auto at = [&](u16 i) { return text ? text[i] : c; };
    auto write_one = [&](u16 i) { FWRTSTR(g_far, text ? i : 0, 1); };
    if (!n) return 0;
    if (!vid::plain(at(0))) {
        write_one(0);
        return 1;
    }
    // What draw_repeat and draw_text promise, one WRTSTR at a time: up to n characters,
    // the plain ones up to the first that wraps the text cursor to the next row (a plain
    // write leaves XPOS 0 only then), or one that is not plain alone.
    u16 k = 0;
    do write_one(k++);
    while (k < n && vid::plain(at(k)) && VIDEO.XPOS != 0);
    return k;
}

// WINCLRTOENDOFSCRN as the clears of its rows, one WINCLREOL each.
void clear_row_by_row() {
    const u16 sx = VIDEO.XPOS, sy = VIDEO.YPOS;
    GET_VINFO();
    const int top = WINDOW.ACTIVE ? WINDOW.TOP : 0;
    int last = WINDOW.BOTTOM;
    if (SCRL.ENABLED && SCRL.SEG)
        for (int row = top + sy, n = 0; row < last && row < VIDEO.ROWS && n < LASTYPOS + 1;
             ++row, ++n)
            PUSHLINEONSCRLBAKBUF(u16(row));
    if (last > VIDEO.ROWS - 1) last = VIDEO.ROWS - 1;
    WINCLREOL();
    while (int(VIDEO.YPOS) < last - top) {
        VIDEO.XPOS = 0;
        ++VIDEO.YPOS;
        WINCLREOL();
    }
    VIDEO.XPOS = sx;
    VIDEO.YPOS = sy;
}

// Random numbers for the random screens: one of the values, or one below n.
int pick(std::mt19937& rng, std::initializer_list<int> v) {
    return v.begin()[rng() % v.size()];
}
int any(std::mt19937& rng, int n) {
    return int(rng() % u32(n));
}
// Mostly text, now and then a control character (never BEL, which would go to the test's
// output).
u8 character(std::mt19937& rng) {
    if (any(rng, 8)) return u8(0x20 + any(rng, 0xE0));
    return u8(pick(rng, {0x00, 0x01, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x1B}));
}

// A fresh machine with a random screen (mode, columns, rows, page, now and then a virtual
// screen), window and scroll-back store, its page filled with random cells, and the far
// copy of the text. The columns are returned. The last ten configurations: windows of one
// row whose left edge is past column 0, where the band runs on below the window.
int random_screen(std::mt19937& rng, int config) {
    vt::boot();
    SAVELASTYPOS = 1;
    const u8 mode = u8(pick(rng, {3, 3, 7}));
    const int cols = pick(rng, {1, 2, 40, 80, 80, 80, 132, 255});
    const int rowbyte = pick(rng, {0, 1, 24, 24, 42, 49, 127});
    const u16 pageofs = u16(pick(rng, {0, 0, 0, 0x1000, 0x7D00, 0xFF00, any(rng, 0x10000) & ~1}));
    pc::wb(pc::BDA_SEG, vt::bda::MODE, mode);
    pc::ww(pc::BDA_SEG, vt::bda::COLS, u16(cols));
    pc::ww(pc::BDA_SEG, vt::bda::PAGE_START, pageofs);
    pc::wb(pc::BDA_SEG, vt::bda::ROWS_MINUS1, u8(rowbyte));
    if (any(rng, 5) == 0) {
        VIDEO.VIRTUAL = 1;
        VIDEO.VIRTSEG = u16(pick(rng, {0x5000, 0x9000}));
    }
    WININIT();
    switch (any(rng, 4)) {
        case 0:
            WINDOW_(1, 1, 0, u16(VIDEO.ROWS - 1), u16(VIDEO.COLS - 1));  // the filter's
            break;
        case 1:
            WINDOW_(1, u16(any(rng, VIDEO.ROWS)), u16(any(rng, VIDEO.COLS)),
                    u16(any(rng, VIDEO.ROWS)), u16(any(rng, VIDEO.COLS)));
            break;
        case 2:
            WINDOW_(1, u16(any(rng, 256)), u16(any(rng, 256)), u16(any(rng, 256)),
                    u16(any(rng, 256)));
            break;
        default:
            break;
    }
    if (config >= 50) {
        const u16 row = u16(any(rng, VIDEO.ROWS ? VIDEO.ROWS : 1));
        WINDOW_(1, row, u16(1 + any(rng, VIDEO.COLS > 1 ? VIDEO.COLS - 1 : 1)), row,
                u16(any(rng, VIDEO.COLS)));
    }
    if (any(rng, 3) == 0) {
        MAKSCRLBAKBUF(u16(pick(rng, {1, 4, 16})));
        SCRL.ENABLED = 1;
    }
    g_far = FALLOC(FAR_BYTES);
    choose_spans();
    for (u32 i = 0; i < 0x2000; i += 2) pc::ww(VIDEO.VSEG, u16(VIDEO.PAGEOFS + i), u16(rng()));
    return cols;
}

void close_random_screen() {
    SCRL.ENABLED = 0;
    CLOSESCRLBAKBUF();
    DEALLOC(g_far);
}

// One of the state changes that both ways start from.
void random_change(std::mt19937& rng) {
    switch (any(rng, 12)) {
        case 0:
        case 1:
            VIDEO.XPOS = u16(pick(rng, {0, 1, VIDEO.COLS - 2, VIDEO.COLS - 1, VIDEO.COLS,
                                        any(rng, VIDEO.COLS), any(rng, 300)}));
            VIDEO.YPOS =
                u16(pick(rng, {0, 1, 23, 24, 25, any(rng, VIDEO.ROWS + 3), any(rng, 300)}));
            break;
        case 2: {
            char t[2] = {char(character(rng)), 0};
            if (t[0] == 0x07) t[0] = 'b';
            for (int i = any(rng, 90); i > 0; --i) WRTSTR(t);
            break;
        }
        case 3:
            WRTSTR(any(rng, 2) ? "\r\n" : "\n");
            break;
        case 4:
            VIDEO.ATTR = u8(pick(rng, {0x00, 0x07, 0x1F, 0x70, any(rng, 256)}));
            break;
        case 5:
            VIDEO.OPTIONS = u16(pick(rng, {0x0F, 0x0F, 0x07, any(rng, 16)}));
            VIDEO.NOSCROLL = u8(any(rng, 4) == 0);
            SAVELASTYPOS = u8(any(rng, 6) != 0);
            break;
        case 6:
            WINDOW.ACTIVE = u8(any(rng, 5) != 0);
            break;
        case 7:
            WINDOW.LEFT = u8(pick(rng, {0, 0, 1, 10, 20, any(rng, VIDEO.COLS), any(rng, 256)}));
            WINDOW.RIGHT = u8(pick(rng, {VIDEO.COLS - 1, WINDOW.LEFT, any(rng, 256)}));
            break;
        case 8:
            VIDEO.SNOWCHECK = u8(any(rng, 16) == 0);  // slow: each cell waits
            break;
        default:
            break;
    }
}

std::string where_of(int config, int step, int op, const Machine& start) {
    const WINDOW_REC& w = start.window;
    return "config " + std::to_string(config) + " step " + std::to_string(step) + " op " +
           std::to_string(op) + " cols " + std::to_string(start.video.COLS) + " window " +
           std::to_string(w.ACTIVE) + " " + std::to_string(w.TOP) + "," + std::to_string(w.LEFT) +
           "," + std::to_string(w.BOTTOM) + "," + std::to_string(w.RIGHT) + " cursor " +
           std::to_string(start.video.XPOS) + "," + std::to_string(start.video.YPOS);
}

TEST(Draw, RepeatsTextsAndClearsMatchTheGeneralWriter) {
    std::mt19937 rng(19890314);
    Machine start, end[2];
    int rows_drawn = 0;  // calls of draw_rows that went past one row
    for (int config = 0; config < 60; ++config) {
        const int cols = random_screen(rng, config);
        ASSERT_NE(g_far, 0);
        std::string log;

        for (int step = 0; step < 120; ++step) {
            random_change(rng);
            const int op = any(rng, 4);
            // Text across rows: long, and mostly without the characters that end it.
            std::vector<u8> text(size_t(1 + any(rng, op == 3 ? (any(rng, 2) ? FAR_BYTES - 1 : 200)
                                                     : any(rng, 4) ? 12
                                                                   : FAR_BYTES - 1)));
            for (u8& b : text)
                b = op == 3 && any(rng, 50) ? u8(0x0E + any(rng, 0xF2)) : character(rng);
            const u8 c = character(rng);
            if (op == 0) pc::wb(g_far, 0, c);
            if (op == 1 || op == 3) pc::mem_write(g_far, 0, text.data(), u32(text.size()));
            const u16 n = u16(pick(rng, {1, 2, 5, 79, 80, 81, 255, any(rng, 2000)}));

            start.save();
            u16 took[2] = {0, 0};
            for (int general = 0; general < 2; ++general) {
                start.load();
                switch (op) {
                    case 0:
                        took[general] =
                            general ? drawn_one_by_one(nullptr, c, n) : vid::draw_repeat(c, n);
                        break;
                    case 1: {
                        const u16 len = u16(text.size());
                        took[general] = general ? drawn_one_by_one(text.data(), 0, len)
                                                : vid::draw_text(text.data(), len);
                        break;
                    }
                    case 2:
                        general ? clear_row_by_row() : WINCLRTOENDOFSCRN();
                        break;
                    default:
                        // Those it takes, one at a time; when it takes none, nothing.
                        if (general) {
                            for (u16 i = 0; i < took[0]; ++i) FWRTSTR(g_far, i, 1);
                            took[1] = took[0];
                        } else {
                            // Half the time with bytes past the text that may be read,
                            // ending characters among them or not.
                            std::vector<u8> room(text);
                            const u16 len = u16(text.size()), more = u16(any(rng, 2) ? 16 : 0);
                            for (u16 i = 0; i < more; ++i)
                                room.push_back(any(rng, 3) ? character(rng) : u8(any(rng, 0x0E)));
                            took[0] = vid::draw_rows(room.data(), len, u16(len + more));
                        }
                        break;
                }
                end[general].save();
            }
            const std::string where = where_of(config, step, op, start) + " c " +
                                      std::to_string(c) + " n " + std::to_string(n) + " cols " +
                                      std::to_string(cols);
            ASSERT_EQ(took[0], took[1]) << where;
            ASSERT_LE(took[0], op == 3 ? vid::DRAW_ROWS_MAX : VIDEO.COLS) << where;
            if (op == 3) rows_drawn += took[0] > VIDEO.COLS;
            ASSERT_EQ(difference(end[0], end[1]), "") << where;
        }
        close_random_screen();
    }
    EXPECT_GT(rows_drawn, 20);  // the drawing across rows was met, not only its refusals
}

// WINCLREOL the general way: its blanks through the cell writer, which leaves out those
// that run on below the window, and the cursor put back.
void clear_to_row_end_general() {
    vid::refresh_record();
    int right = WINDOW.RIGHT;
    if (right > VIDEO.COLS - 1) right = VIDEO.COLS - 1;
    const int n = right + 1 - int(VIDEO.XPOS);
    if (n <= 0) return;
    const u16 sx = VIDEO.XPOS, sy = VIDEO.YPOS;
    vid::write_cells(sx, sy, nullptr, u32(n), vid::Op::Fill, u16(0x20 | (VIDEO.ATTR << 8)),
                     vid::Span::InWindow);
    VIDEO.XPOS = sx;
    VIDEO.YPOS = sy;
    vid::gotoxy(sx, sy);
}

// A lone CR or LF, and a clear to the row's end, from random screens and cursors, mostly
// right after a character was written (so on the row the one-character writer keeps):
// each as the general writer leaves everything.
TEST(Draw, LineEndsAndClearsToTheRowsEndMatchTheGeneralWriter) {
    std::mt19937 rng(20261231);
    Machine start, end[2];
    int on_last_row = 0;  // line feeds on the kept row at the window's last row
    for (int config = 0; config < 60; ++config) {
        random_screen(rng, config);
        ASSERT_NE(g_far, 0);
        for (int step = 0; step < 200; ++step) {
            random_change(rng);
            if (any(rng, 2)) WRTSTR(any(rng, 8) ? "x" : "\t");
            if (any(rng, 4) == 0) {
                // The cursor to the window's last row, where a line feed scrolls.
                int top, bottom;
                if (vid::window_rows(top, bottom)) WRTSTR("\n\n\n\n\n\n\n\n\n\n\n\n");
            }
            const int op = any(rng, 3);
            const u8 c = op == 0 ? 0x0D : 0x0A;
            pc::wb(g_far, 0, c);
            int top = 0, bottom = -1;
            if (op == 1 && vid::run_room() && vid::window_rows(top, bottom) &&
                top + VIDEO.YPOS == bottom && (VIDEO.OPTIONS & 2))
                ++on_last_row;
            start.save();
            for (int general = 0; general < 2; ++general) {
                start.load();
                if (op == 2) {
                    general ? clear_to_row_end_general() : WINCLREOL();
                } else if (general) {
                    FWRTSTR(g_far, 0, 1);
                } else {
                    const char one[2] = {char(c), 0};
                    WRTSTR(one);
                }
                end[general].save();
            }
            ASSERT_EQ(difference(end[0], end[1]), "") << where_of(config, step, op, start);
        }
        close_random_screen();
    }
    EXPECT_GT(on_last_row, 100);  // the scroll on the kept row was met
}

// Text across rows in the cases that matter for the scrolls done at once: from the last
// row, from below it (after a wrap there), more rows than the window has, a window of one
// row, and without the hardware cursor following.
TEST(Draw, RowsAcrossTheWindowMatchTheGeneralWriter) {
    struct Case {
        const char* name;
        u16 top, bottom, right, x, y, len, options;
    };
    const Case cases[] = {
        {"the filter's window, on its first row", 1, 24, 79, 5, 0, 300, 0x0F},
        {"from the last row", 1, 24, 79, 70, 23, 200, 0x0F},
        {"from below the last row, after a wrap there", 1, 24, 79, 0, 24, 170, 0x0F},
        {"more rows than the window has", 10, 12, 79, 33, 1, 512, 0x0F},
        {"a window of one row", 7, 7, 79, 79, 0, 400, 0x0F},
        {"a right edge short of the screen's", 2, 20, 40, 39, 18, 161, 0x0F},
        {"the hardware cursor staying", 1, 24, 79, 10, 20, 450, 0x07},
        {"within the row", 1, 24, 79, 10, 3, 60, 0x0F},
    };
    Machine start, end[2];
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        vt::boot();
        SAVELASTYPOS = 1;
        WININIT();
        WINDOW_(1, k.top, 0, k.bottom, k.right);
        VIDEO.OPTIONS = k.options;
        VIDEO.ATTR = 0x1E;
        g_far = FALLOC(FAR_BYTES);
        ASSERT_NE(g_far, 0);
        choose_spans();
        for (u32 i = 0; i < 4000; i += 2) pc::ww(VIDEO.VSEG, u16(i), u16(0x0741 + i % 26));
        std::vector<u8> text(k.len);
        for (size_t i = 0; i < text.size(); ++i) text[i] = u8('a' + i % 26);
        pc::mem_write(g_far, 0, text.data(), u32(text.size()));
        VIDEO.XPOS = k.x;
        VIDEO.YPOS = k.y;
        start.save();
        const u16 took = vid::draw_rows(text.data(), k.len);
        EXPECT_EQ(took, k.len);
        end[0].save();
        start.load();
        for (u16 i = 0; i < took; ++i) FWRTSTR(g_far, i, 1);
        end[1].save();
        EXPECT_EQ(difference(end[0], end[1]), "");
        DEALLOC(g_far);
    }
}

}  // namespace
