#include "seqrender/interp.h"

#include <algorithm>
#include <string>

namespace sr {

namespace {

constexpr std::uint8_t ESC = 0x1B, END_OF_FILE = 0x1A;
constexpr std::uint8_t AVT_LEAD = 0x16, AVT_REPEAT = 0x19, AVT_CLEAR = 0x0C;
constexpr int MAX_PARAMS = 16;
constexpr int MAX_PARAM = 999999;  // a longer number saturates, past every limit
constexpr std::uint8_t AVATAR_CLS_ATTR = 3;
constexpr size_t MAX_PATTERN = 100;
// AVATAR's repeats multiply the bytes of a file (a pattern of repeats drawn 255 times):
// past this many bytes drawn again, the file is refused rather than drawn for ever.
constexpr std::uint64_t MAX_REPEATED = 100'000'000;

// ANSI colour number (red bit 0) to the PC's (blue bit 0).
constexpr std::uint8_t PC_OF_ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The first parameter as a count: 1 when absent or 0.
int count_of(const int* v, int np) {
    return np > 0 && v[0] > 0 ? v[0] : 1;
}

int hex_digit(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The xterm palette above its first 16 colours: a 6x6x6 cube, then 24 greys.
out::Rgb xterm_rgb(int index) {
    if (index >= 232) {
        const std::uint8_t v = std::uint8_t(8 + 10 * (index - 232));
        return {v, v, v};
    }
    static constexpr std::uint8_t LEVEL[6] = {0, 95, 135, 175, 215, 255};
    const int i = index - 16;
    return {LEVEL[i / 36], LEVEL[(i / 6) % 6], LEVEL[i % 6]};
}

std::uint8_t clamp_byte(int v) {
    return std::uint8_t(std::clamp(v, 0, 255));
}

}  // namespace

Interp::Interp(Grid& grid, Kind kind, bool lf_is_crlf, bool term)
    : grid_(grid), kind_(kind), lf_is_crlf_(lf_is_crlf), term_(term) {
    base_ = grid_.attr;
}

void Interp::run(std::span<const std::uint8_t> bytes, DrawListener* listener, std::uint64_t every) {
    const u8* p = bytes.data();
    const size_t n = bytes.size();
    if (every == 0) every = 1;
    std::uint64_t next = every;
    size_t i = 0;
    while (i < n && !grid_.stopped()) {
        i = step(p, i, n);
        if (listener && i >= next && i < n) {
            listener->progress(i, grid_.cells());
            next = i + every;
        }
    }
    if (listener && !grid_.stopped()) listener->progress(n, grid_.cells());
}

size_t Interp::step(const u8* p, size_t i, size_t n) {
    const u8 c = p[i];
    switch (c) {
        case ESC:
            return escape(p, i, n);
        case AVT_LEAD:
        case AVT_REPEAT:
        case AVT_CLEAR:
            if (kind_ == Kind::Avatar) return avatar(p, i, n);
            break;
        case '@':
            if (kind_ == Kind::Pcboard) return pcboard(p, i, n);
            break;
        case END_OF_FILE:
            return n;
        default:
            break;
    }
    text(c);
    return i + 1;
}

void Interp::text(u8 c) {
    Grid& g = grid_;
    switch (c) {
        case '\r':
            g.col = 0;
            return;
        case '\n':
            g.line_feed();
            if (lf_is_crlf_) g.col = 0;
            return;
        case '\t':
            g.col = std::min((g.col / 8 + 1) * 8, g.cols() - 1);
            return;
        case 0x08:
            if (!term_) break;
            if (g.col > 0) g.col--;
            return;
        case 0x07:
        case 0x00:
            if (!term_) break;
            return;
        default:
            break;
    }
    g.put(c);
}

size_t Interp::escape(const u8* p, size_t i, size_t n) {
    size_t j = i + 1;
    if (j >= n) return n;
    if (p[j] != '[') {
        // An escape of its own: ESC D, E and M move a line down or up (scrolling at the
        // region's edge), ESC 7 and ESC 8 save and restore the cursor; the others do nothing
        // here. A control byte after ESC is read on its own.
        const u8 c = p[j];
        if (c == 'D') {
            grid_.line_feed();
        } else if (c == 'E') {
            grid_.line_feed();
            grid_.col = 0;
        } else if (c == 'M') {
            grid_.reverse_line_feed();
        } else if (c == '7') {
            saved_row_ = grid_.row;
            saved_col_ = grid_.col;
        } else if (c == '8') {
            grid_.row = std::min(saved_row_, down_limit());
            grid_.col = std::min(saved_col_, grid_.cols() - 1);
        }
        // Intermediate bytes, then a final one (ESC ( B): all consumed.
        while (j < n && p[j] >= 0x20 && p[j] <= 0x2F) j++;
        if (j >= n) return n;
        return p[j] >= 0x30 && p[j] < 0x7F ? j + 1 : j;
    }
    j++;
    int v[MAX_PARAMS];
    int np = 0, cur = 0;
    bool plain = true;  // no private marker nor intermediate byte
    for (; j < n; j++) {
        const u8 c = p[j];
        if (c >= '0' && c <= '9') {
            cur = std::min(cur * 10 + (c - '0'), MAX_PARAM);
        } else if (c == ';' || c == ':') {
            if (np < MAX_PARAMS) v[np++] = cur;
            cur = 0;
        } else if (c >= 0x3C && c <= 0x3F) {
            plain = false;  // "<=>?": a private sequence
        } else if (c >= 0x20 && c <= 0x2F) {
            plain = false;
        } else if (c >= 0x40 && c <= 0x7E) {
            if (np < MAX_PARAMS) v[np++] = cur;
            if (plain) csi(c, v, np);
            return j + 1;
        } else {
            return j;  // a control or high byte ends the sequence and is read on its own
        }
    }
    return n;
}

void Interp::csi(u8 final, const int* v, int np) {
    Grid& g = grid_;
    const int cnt = count_of(v, np);
    const int p0 = np > 0 ? v[0] : 0;
    const int last_col = g.cols() - 1;
    switch (final) {
        case 'A':
            g.row = std::max(g.row - cnt, 0);
            break;
        case 'B':
        case 'e':
            g.row = std::min(g.row + cnt, down_limit());
            break;
        case 'C':
        case 'a':
            g.col = std::min(g.col + cnt, last_col);
            break;
        case 'D':
            g.col = std::max(g.col - cnt, 0);
            break;
        case 'E':
            g.row = std::min(g.row + cnt, down_limit());
            g.col = 0;
            break;
        case 'F':
            g.row = std::max(g.row - cnt, 0);
            g.col = 0;
            break;
        case 'G':
        case '`':
            g.col = std::clamp(p0 - 1, 0, last_col);
            break;
        case 'd':
            g.row = std::clamp(p0 - 1, 0, down_limit());
            break;
        case 'H':
        case 'f':
            g.row = std::clamp(p0 - 1, 0, down_limit());
            g.col = std::clamp(np > 1 ? v[1] - 1 : 0, 0, last_col);
            break;
        case 'J':
            if (p0 == 0)
                g.erase_below();
            else if (p0 == 1)
                g.erase_above();
            else if (p0 == 2 || p0 == 3)
                g.clear();
            break;
        case 'K':
            if (p0 == 0)
                g.erase(g.row, g.col, g.cols() - g.col);
            else if (p0 == 1)
                g.erase(g.row, 0, g.col + 1);
            else if (p0 == 2)
                g.erase(g.row, 0, g.cols());
            break;
        case 'X':
            g.erase(g.row, g.col, cnt);
            break;
        case '@':
            g.insert_cells(cnt);
            break;
        case 'P':
            g.delete_cells(cnt);
            break;
        case 'L':
            if (g.row <= g.region_bottom()) g.scroll_down(g.row, g.region_bottom(), cnt);
            break;
        case 'M':
            if (g.row <= g.region_bottom()) g.scroll_up(g.row, g.region_bottom(), cnt, false);
            break;
        case 'S':
            if (g.screen()) g.scroll_up(0, g.region_bottom(), cnt, true);
            break;
        case 'T':
            if (g.screen()) g.scroll_down(0, g.region_bottom(), cnt);
            break;
        case 'r':
            // The scrolling region of a screen; the cursor goes home.
            if (g.screen()) {
                g.set_region(p0 > 0 ? p0 - 1 : 0,
                             np > 1 && v[1] > 0 ? v[1] - 1 : g.cells().rows - 1);
                g.row = g.col = 0;
            }
            break;
        case 's':
            saved_row_ = g.row;
            saved_col_ = g.col;
            break;
        case 'u':
            g.row = std::min(saved_row_, down_limit());
            g.col = std::min(saved_col_, last_col);
            break;
        case 'm':
            sgr(v, np);
            break;
        case 't':
            // ESC[0;R;G;Bt sets the background, ESC[1;R;G;Bt the foreground, in 24 bits.
            if (np == 4 && (p0 == 0 || p0 == 1)) {
                const out::Rgb rgb{clamp_byte(v[1]), clamp_byte(v[2]), clamp_byte(v[3])};
                if (p0 == 1) {
                    g.own_fg = true;
                    g.fg_rgb = rgb;
                } else {
                    g.own_bg = true;
                    g.bg_rgb = rgb;
                }
            }
            break;
        default:
            break;  // consumed without effect
    }
}

void Interp::set_attr(u8 a) {
    base_ = a;
    inverse_ = false;
    grid_.own_fg = grid_.own_bg = false;
    grid_.attr = a;
}

void Interp::compose() {
    u8 a = base_;
    if (inverse_) a = u8((a & 0x88) | ((a & 0x07) << 4) | ((a >> 4) & 0x07));
    grid_.attr = a;
}

void Interp::extended_colour(bool fg, const int* v, int np, int& k) {
    Grid& g = grid_;
    if (k + 2 < np + 0 && v[k + 1] == 5) {
        const int index = std::clamp(v[k + 2], 0, 255);
        k += 2;
        if (index < 16) {
            const u8 pc = PC_OF_ANSI[index & 7];
            const bool bright = index >= 8;
            if (fg) {
                base_ = u8((base_ & 0xF0) | pc | (bright ? 0x08 : 0));
                g.own_fg = false;
            } else {
                base_ = u8((base_ & 0x0F) | (pc << 4) | (bright ? 0x80 : 0));
                g.own_bg = false;
            }
            return;
        }
        (fg ? g.fg_rgb : g.bg_rgb) = xterm_rgb(index);
        (fg ? g.own_fg : g.own_bg) = true;
    } else if (k + 4 < np && v[k + 1] == 2) {
        const out::Rgb rgb{clamp_byte(v[k + 2]), clamp_byte(v[k + 3]), clamp_byte(v[k + 4])};
        k += 4;
        (fg ? g.fg_rgb : g.bg_rgb) = rgb;
        (fg ? g.own_fg : g.own_bg) = true;
    } else {
        k = np;  // a colour without its operands: the rest is not read
    }
}

void Interp::sgr(const int* v, int np) {
    Grid& g = grid_;
    for (int k = 0; k < np; k++) {
        const int p = v[k];
        if (p >= 30 && p <= 37) {
            base_ = u8((base_ & 0xF8) | PC_OF_ANSI[p - 30]);
            g.own_fg = false;
        } else if (p >= 40 && p <= 47) {
            base_ = u8((base_ & 0x8F) | (PC_OF_ANSI[p - 40] << 4));
            g.own_bg = false;
        } else if (p >= 90 && p <= 97) {
            base_ = u8((base_ & 0xF0) | PC_OF_ANSI[p - 90] | 0x08);
            g.own_fg = false;
        } else if (p >= 100 && p <= 107) {
            base_ = u8((base_ & 0x0F) | (PC_OF_ANSI[p - 100] << 4) | 0x80);
            g.own_bg = false;
        } else {
            switch (p) {
                case 0:
                    base_ = 7;
                    inverse_ = false;
                    g.own_fg = g.own_bg = false;
                    break;
                case 1:
                    base_ |= 0x08;
                    break;
                case 2:
                case 22:
                    base_ &= 0xF7;
                    break;
                case 5:
                case 6:
                    base_ |= 0x80;
                    break;
                case 25:
                    base_ &= 0x7F;
                    break;
                case 7:
                    inverse_ = true;
                    break;
                case 27:
                    inverse_ = false;
                    break;
                case 38:
                case 48:
                    extended_colour(p == 38, v, np, k);
                    break;
                case 39:
                    base_ = u8((base_ & 0xF8) | 7);
                    g.own_fg = false;
                    break;
                case 49:
                    base_ &= 0x8F;
                    g.own_bg = false;
                    break;
                default:
                    break;
            }
        }
    }
    compose();
}

size_t Interp::pcboard(const u8* p, size_t i, size_t n) {
    // @X and two hex digits: background (its top bit blink or bright), then foreground.
    if (i + 3 < n && (p[i + 1] == 'X' || p[i + 1] == 'x')) {
        const int hi = hex_digit(p[i + 2]), lo = hex_digit(p[i + 3]);
        if (hi >= 0 && lo >= 0) {
            set_attr(u8(hi << 4 | lo));
            return i + 4;
        }
    }
    if (i + 4 < n && p[i + 1] == 'C' && p[i + 2] == 'L' && p[i + 3] == 'S' && p[i + 4] == '@') {
        grid_.clear();
        return i + 5;
    }
    text('@');
    return i + 1;
}

bool Interp::repeat_allowed(std::uint64_t n) {
    repeated_ += n;
    if (repeated_ <= MAX_REPEATED) return true;
    grid_.fail("the art repeats more than " + std::to_string(MAX_REPEATED) +
               " bytes, the limit of its AVATAR repeats");
    return false;
}

size_t Interp::avatar(const u8* p, size_t i, size_t n) {
    Grid& g = grid_;
    const u8 c = p[i];
    if (c == AVT_CLEAR) {
        set_attr(AVATAR_CLS_ATTR);
        g.clear();
        return i + 1;
    }
    if (c == AVT_REPEAT) {
        // ^Y, the character, the count. ^Y again starts afresh; ^V begins a command.
        if (i + 1 < n && (p[i + 1] == AVT_REPEAT || p[i + 1] == AVT_LEAD)) return i + 1;
        if (i + 2 >= n) return n;
        const u8 ch = p[i + 1];
        if (!repeat_allowed(p[i + 2])) return n;
        for (int k = 0; k < p[i + 2] && !g.stopped(); k++) text(ch);
        return i + 3;
    }
    // ^V and a command byte.
    if (i + 1 >= n) return n;
    const u8 cmd = p[i + 1];
    size_t j = i + 2;
    switch (cmd) {
        case 0x01:
            if (j >= n) return n;
            set_attr(p[j]);
            return j + 1;
        case 0x02:
            base_ |= 0x80;
            compose();
            return j;
        case 0x03:
            if (g.row > 0) g.row--;
            return j;
        case 0x04:
            g.row = std::min(g.row + 1, down_limit());
            return j;
        case 0x05:
            if (g.col > 0) g.col--;
            return j;
        case 0x06:
            g.col = std::min(g.col + 1, g.cols() - 1);
            return j;
        case 0x07:
            g.erase(g.row, g.col, g.cols() - g.col);
            return j;
        case 0x08: {
            // Row, then column, each counted from 1 (0 as 1).
            if (j + 1 >= n) return n;
            const int r = p[j] ? p[j] - 1 : 0, col = p[j + 1] ? p[j + 1] - 1 : 0;
            g.row = std::min(r, down_limit());
            g.col = std::min(col, g.cols() - 1);
            return j + 2;
        }
        case 0x0A:
        case 0x0C: {
            // Operands; a byte FFh leaves its operand still awaited (the last one of the
            // scroll excepted).
            const int want = cmd == 0x0A ? 5 : 3;
            int op[5];
            int got = 0;
            for (; got < want; j++) {
                if (j >= n) return n;
                if (p[j] == 0xFF && !(cmd == 0x0A && got == 4)) continue;
                op[got++] = p[j];
            }
            if (cmd == 0x0A) {
                // Lines, upper row, left column, lower row, right column: whole rows scroll.
                g.scroll_up(op[1], op[3], op[0], false);
            } else {
                // Attribute, lines, the last column: cleared from the cursor down.
                set_attr(u8(op[0]));
                for (int k = 0; k < op[1]; k++)
                    g.erase(g.row + k, g.col, std::min(op[2], g.cols() - 1) + 1 - g.col);
            }
            return j;
        }
        case 0x19: {
            // A pattern: its length, its bytes, the count; its bytes are read again each
            // time (a pattern met while one is drawn is consumed without a drawing). Of a
            // longer pattern, its first 100 bytes are drawn, as a terminal kept them.
            if (j >= n) return n;
            const size_t len = p[j];
            const size_t start = j + 1;
            if (start + len >= n) return n;
            const int times = p[start + len];
            if (!playing_ && len > 0) {
                playing_ = true;
                const size_t end = start + std::min(len, MAX_PATTERN);
                for (int t = 0; t < times && !g.stopped() && repeat_allowed(end - start); t++) {
                    size_t k = start;
                    while (k < end && !g.stopped()) k = step(p, k, end);
                }
                playing_ = false;
            }
            return start + len + 1;
        }
        default:
            return j;
    }
}

}  // namespace sr
