// VRK: the key translation compiler. Reads a source NAME.ASC (key description, spaces,
// the characters to send), compiles it against the key table and writes the table file
// NAME.BIN, which the user renames NAME.VRK for the terminal program.
#pragma once
#include "pc/types.h"

// ---- limits of the fixed buffers
constexpr u16 SOURCEMAX = 5000;  // source bytes read
constexpr u16 LINEMAX = 500;     // characters of one line
constexpr u16 RECORDMAX = 5000;  // record bytes
constexpr u16 TEXTMAX = 255;     // bytes of one sequence text
constexpr int KEYCOUNT = 115;

// ---- driver
extern char SOURCENAME[70];  // the name as typed, base name upper-cased, ".ASC" added
extern u8 SOURCEERROR;       // 1 when the source could not be opened or read
extern u8 SOURCECUT;         // 1 when the source was cut at SOURCEMAX bytes, and told so

void MAIN();
u16 GETSOURCENAME();  // 0: stop (no parameter, bad name, no such file)
u16 READSOURCE();     // bytes read
void SHOWBANNER();
u16 BOXGETKEY();  // key waiting (scan code high, character low) or 0; never waits

// Writes a zero-terminated text to standard output (DOS handle 1), without the zero.
void PUTSTDOUT(const char* text);
// The same on standard error (DOS handle 2): what the compiler adds to its messages.
void PUTSTDERR(const char* text);
// Start of the file-name part of a path: after its last '/', '\' or ':'.
char* NAMEPART(char* path);

// ---- key table
struct KEYENTRY {
    u16 code;    // scan code high, character code low
    char* desc;  // the key's name in the source; upper-cased in place when matched
};
extern KEYENTRY KEYTABLE[KEYCOUNT];
// The descriptions back to their text at load.
void KEYTABLE_RESET();

// ---- normaliser and line compiler
extern char SOURCEBUF[SOURCEMAX + 2];
extern u16 SOURCELEN;
extern char* SOURCEEND;  // just past the two zero bytes that end the normalised text
extern u8 SPACESEEN;
extern char LINEBUF[LINEMAX + 1];
extern char* LINEPTR;
extern u8 RECORDBUF[RECORDMAX];
extern u8* RECORDPTR;
extern u16 ENTRYCOUNT;
// 1 when the bytes read hold no CR: each LF is then a line end, as CR LF is otherwise.
// Set by NORMALISESOURCE, read by COMPILELINES.
extern u8 LFENDS;

void NORMALISESOURCE();
void COMPILELINES();
void COMPILELINE(char* line);
// After SOURCEMAX bytes were read into SOURCEBUF (not yet normalised) from the open source:
// reads the rest of the file and returns 1 when compiling the whole source would have given
// another table or another message, that is when the rest ends a line that would have
// given a record or a message (or cannot be read), else 0.
u16 RESTMATTERS(u16 handle);

// ---- table file
extern char TABLENAME[13];  // source base name, then NAME.BIN, last the stored NAME.VRK
extern char TABLEPATH[70];  // the table file's name: the source's directory and NAME.BIN
// The new table's file while it is written: the source's directory, then the name that DOS
// made up for it (5Ah), room for the separator and 8 characters after a directory of 69.
extern char TEMPPATH[80];
extern u8 OLDTABLE;  // 1 when a file of the table's name was there to be replaced
extern u16 FILEHANDLE;
extern u8 TABLEHEADER[3];

void WRITETABLE();

// Every global of the compiler back to its value at load.
void VRK_RESET();
