// Writes a synthetic terminal capture of about N megabytes to standard output: ANSI colour
// art (block characters, colours, cursor movement, line clearing), prose with long lines,
// and AVATAR codes (attributes, repeats, positioning, patterns). With "dense" after N, a
// capture thick with screen work instead: short text lines among screen and line clears,
// cursor moves, colours, long repeats and patterns of repeats. With "avatar", a capture
// thick with AVATAR codes of every kind, so that no single one dominates: per MiB about
// 52000 ^V commands, 15000 ^Y repeats, 10000 ^L clears, 35000 line ends and 7000 colour
// sequences among short runs of text. The same arguments give the same bytes every time.
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

unsigned long long g_state = 0x9E3779B97F4A7C15ull;
unsigned next(unsigned n) {
    g_state ^= g_state << 13;
    g_state ^= g_state >> 7;
    g_state ^= g_state << 17;
    return unsigned(g_state % n);
}

const char* const WORDS[] = {"the",      "session", "capture", "modem", "connect", "board",
                             "message",  "file",    "area",    "sysop", "door",    "upload",
                             "download", "baud",    "line",    "node",  "menu",    "welcome",
                             "user",     "logoff",  "mail",    "echo",  "net",     "zmodem"};
constexpr unsigned NWORDS = sizeof WORDS / sizeof WORDS[0];
const unsigned char BLOCKS[] = {0xDB, 0xDC, 0xDF, 0xB0, 0xB1, 0xB2, 0xFE, ' '};

void sgr(std::string& s) {
    s += "\x1b[";
    switch (next(4)) {
        case 0:
            s += "0;";
            break;
        case 1:
            s += "1;";
            break;
        default:
            break;
    }
    s += std::to_string(30 + next(8));
    if (next(2)) s += ";" + std::to_string(40 + next(8));
    s += 'm';
}

// One row of colour art, 80 columns, with movement and clearing now and then.
void art_line(std::string& s) {
    int col = 0;
    while (col < 80) {
        unsigned k = next(16);
        if (k < 5) {
            sgr(s);
        } else if (k == 5) {
            int n = 1 + int(next(6));
            s += "\x1b[" + std::to_string(n) + "C";
            col += n;
            continue;
        } else if (k == 6 && col > 70) {
            s += "\x1b[K";
            break;
        }
        int run = 1 + int(next(8));
        unsigned char b = BLOCKS[next(sizeof BLOCKS)];
        for (int i = 0; i < run && col < 80; i++, col++) s += char(b);
    }
    s += "\r\n";
}

// A paragraph of prose on one long line, with a colour word or two.
void prose_line(std::string& s) {
    int len = 200 + int(next(800));
    int n = 0;
    while (n < len) {
        if (next(20) == 0) {
            sgr(s);
        }
        const char* w = WORDS[next(NWORDS)];
        s += w;
        s += ' ';
        n += int(std::string(w).size()) + 1;
        if (next(30) == 0) s += "\x1b[0m";
    }
    s += "\r\n";
}

// AVATAR: attribute, repeat, positioning, clear to end of line, a small pattern.
void avatar_line(std::string& s) {
    s += "\x16\x01";
    s += char(1 + next(0x7E));
    s += "\x19";
    s += char(BLOCKS[next(sizeof BLOCKS)]);
    s += char(4 + next(40));
    s += "AVATAR ";
    s += WORDS[next(NWORDS)];
    if (next(3) == 0) {
        s += "\x16\x08";
        s += char(2 + next(20));
        s += char(1 + next(60));
    }
    if (next(4) == 0) s += "\x16\x07";
    if (next(5) == 0) s += "\x16\x19\x03-=-\x05";
    s += "\r\n";
}

// A character to repeat: a block, a line drawing character or a letter, never one of the
// codes that would change what the repeat means.
char repeat_char() {
    static const unsigned char CHARS[] = {0xDB, 0xB0, 0xB1, 0xB2, 0xC4, 0xCD, 0xFA, '-',
                                          '=',  '*',  '.',  '#',  ' ',  'x',  'O',  '~'};
    return char(CHARS[next(sizeof CHARS)]);
}

// ^Y c n: n copies of c, n up to 255.
void repeat(std::string& s, unsigned max) {
    s += "\x19";
    s += repeat_char();
    s += char(1 + next(max));
}

// A few words of text, now and then in a new colour.
void words(std::string& s, int len) {
    int n = 0;
    while (n < len) {
        if (next(6) == 0) sgr(s);
        const char* w = WORDS[next(NWORDS)];
        s += w;
        s += ' ';
        n += int(std::string(w).size()) + 1;
    }
}

// ^V ^Y length pattern count: a pattern of text and ^Y repeats (a bar, a frame line with its
// line end, a word in a new attribute), drawn up to 255 times.
void pattern(std::string& s) {
    std::string p;
    switch (next(3)) {
        case 0:  // a bar of repeats
            for (unsigned i = 0, n = 1 + next(4); i < n; i++) {
                repeat(p, 12);
                p += char(' ' + 1 + next(90));
            }
            break;
        case 1:  // a frame line: edge, repeated fill, edge, line end
            p += char(0xBA);
            p += "\x19";
            p += repeat_char();
            p += char(10 + next(68));
            p += char(0xBA);
            p += "\r\n";
            break;
        default:  // a word with an attribute change and a short repeat
            p += "\x16\x01";
            p += char(1 + next(0x7E));
            p += WORDS[next(NWORDS)];
            repeat(p, 8);
            break;
    }
    s += "\x16\x19";
    s += char(p.size());
    s += p;
    s += char(1 + next(p.back() == '\n' ? 25 : 255));  // a frame is a screen high at most
}

// One line of the dense capture: a piece of screen work, then a little text.
void dense_line(std::string& s) {
    switch (next(16)) {
        case 0:
            s += "\x1b[2J";
            break;
        case 1:
            s += '\f';  // ^L
            break;
        case 2:
            s += "\x1b[" + std::to_string(1 + next(25)) + ';' + std::to_string(1 + next(80)) + 'H';
            break;
        case 3:
            s += "\x16\x08";
            s += char(1 + next(25));
            s += char(1 + next(80));
            break;
        case 4:
            s += "\x1b[" + std::to_string(1 + next(10)) + "ABCD"[next(4)];
            break;
        case 5:
            s += "\x1b[J";
            break;
        case 6:
        case 7:
            repeat(s, 255);
            break;
        case 8:
        case 9:
            pattern(s);
            break;
        default:
            break;
    }
    words(s, 4 + int(next(40)));
    switch (next(4)) {
        case 0:
            s += "\x1b[K";
            break;
        case 1:
            s += "\x16\x07";  // ^V ^G
            break;
        default:
            break;
    }
    s += "\r\n";
}

// A ^V command: attribute, blink, a cursor step, clear to end of line, go to, scroll or clear
// an area, a short pattern, now and then insert mode or delete character (consumed with the
// ^V, no effect).
void avatar_command(std::string& s) {
    s += "\x16";
    const unsigned k = next(100);
    if (k < 30) {
        s += '\x01';
        s += char(1 + next(0xFE));
    } else if (k < 35) {
        s += '\x02';
    } else if (k < 55) {
        s += char(3 + next(4));  // up, down, left, right
    } else if (k < 67) {
        s += '\x07';
    } else if (k < 82) {
        s += '\x08';
        s += char(1 + next(25));
        s += char(1 + next(80));
    } else if (k < 88) {
        s += '\x0A';  // lines, upper row, left column, lower row, right column
        const unsigned top = 1 + next(20);
        s += char(1 + next(3));
        s += char(top);
        s += char(next(40));
        s += char(top + 1 + next(24 - top));
        s += char(40 + next(40));
    } else if (k < 94) {
        s += '\x0C';  // attribute, lines, columns
        s += char(1 + next(0xFE));
        s += char(1 + next(5));
        s += char(next(80));
    } else if (k < 97) {
        std::string p;  // a word and a short repeat, drawn a few times
        p += WORDS[next(NWORDS)];
        repeat(p, 6);
        s += '\x19';
        s += char(p.size());
        s += p;
        s += char(1 + next(6));
    } else {
        s += next(2) ? '\x09' : '\x0E';
    }
}

// One step of the AVATAR capture: a code chosen by the weights above, then a short run of
// text (a word, now and then a part of another).
void avatar_step(std::string& s) {
    const unsigned k = next(119);
    if (k < 52) {
        avatar_command(s);
    } else if (k < 67) {
        s += "\x19";
        s += repeat_char();
        s += char(1 + next(40));
    } else if (k < 77) {
        s += '\f';
    } else if (k < 112) {
        s += "\r\n";
    } else {
        sgr(s);
    }
    s += WORDS[next(NWORDS)];
    if (next(6) == 0) {
        const char* w = WORDS[next(NWORDS)];
        s += ' ';
        s.append(w, 1 + next(unsigned(std::string(w).size())));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const long mb = argc > 1 ? std::atol(argv[1]) : 100;
    const std::string mode = argc > 2 ? argv[2] : "";
    const bool dense = mode == "dense", avatar = mode == "avatar";
    const long want = mb * 1000 * 1000;
    long written = 0;
    std::string s;
    while (written < want) {
        s.clear();
        for (int i = 0; i < 200; i++) {
            if (avatar) {
                avatar_step(s);
                continue;
            }
            if (dense) {
                dense_line(s);
                continue;
            }
            unsigned k = next(10);
            if (k < 5)
                art_line(s);
            else if (k < 8)
                prose_line(s);
            else
                avatar_line(s);
        }
        if (written + long(s.size()) > want) s.resize(size_t(want - written));
        std::fwrite(s.data(), 1, s.size(), stdout);
        written += long(s.size());
    }
    return 0;
}
