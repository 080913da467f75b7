// End to end: what the launcher answers before a program starts. --help and --version, a
// setting that is refused, and the arguments that still reach the program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/host/settings.h"
#include "pc/host/usage.h"
#include "support/testutil.h"
#include "support/tmux.h"

namespace {

using testutil::TempDir;

// Runs the named program with the temporary directory as its working directory, so relative names
// such as out.txt or ./--help in args are looked up and created there. The env entries are
// NAME=VALUE strings; leaving them out passes an empty list.
testutil::RunResult run_in(const TempDir& dir, const std::string& program,
                           const std::vector<std::string>& args,
                           std::vector<std::string> env = {}) {
    testutil::RunOptions o;
    o.cwd = dir.path();
    o.env = std::move(env);
    return testutil::run(testutil::bin(program), args, o);
}

// The directory iterator gives entries in no fixed order, so the names are sorted to let a test
// compare the whole listing with a fixed vector. An unexpected extra file then shows up as a
// mismatch.
std::vector<std::string> files(const TempDir& dir) {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Must stay above the two help texts: namespace-scope objects in one source file are initialized
// in the order they are defined, and both texts copy this string while they are being built.
const std::string VERSION = pc::host::program_version();

// The settings part is taken from settings_help(), so a reworded setting needs no edit here, while
// a change to any other line of the help does.
const std::string SEQFILTER_HELP =
    "seqfilter " + VERSION + ": show a captured terminal session and write its plain text\n" +
    "\n"
    "Usage: seqfilter INFILE [OUTFILE]\n"
    "       seqfilter -h | --help | --version\n"
    "\n"
    "Shows INFILE, its ANSI and AVATAR codes carried out, and writes its plain text\n"
    "to OUTFILE, or asks \"View File? (Y/n)\" without one; - is stdin or stdout.\n"
    "\n" +
    pc::host::settings_help() +
    "Exit status 0, or 2 for a refused argument or setting. See man seqfilter.\n";

// vrk's settings are the filter's: its help names them without listing them again.
const std::string VRK_HELP =
    "vrk " + VERSION +
    ": compile a key translation source into a translation table\n"
    "\n"
    "Usage: vrk NAME\n"
    "       vrk -h | --help | --version\n"
    "\n"
    "Compiles the key translation source NAME.ASC (.ASC is added when the name does\n"
    "not contain it) into the table NAME.BIN, its base name cut to 8 characters;\n"
    "rename the table NAME.VRK for the terminal program. A source line holds a key\n"
    "description (F1, SF10, CTRL+HOME, Keypad5, ...), spaces and the text the key\n"
    "sends; a ; begins a comment. Messages go to standard output; a last line\n"
    "without a line end, which is not compiled, is told on standard error.\n"
    "\n"
    "Settings: the ULVERIN_* environment variables that seqfilter --help lists.\n"
    "Exit status 0, or 2 for a refused argument or setting. See man vrk.\n";

TEST(LauncherOptions, HelpAndVersionAnswerWithoutStarting) {
    // The expected texts are built from this same string, so an empty version would still match
    // them below; it has to be ruled out separately.
    EXPECT_FALSE(VERSION.empty());
    struct Case {
        std::string program, arg, out;
    };
    const Case cases[] = {
        {"seqfilter", "--help", SEQFILTER_HELP},
        {"vrk", "--help", VRK_HELP},
        {"seqfilter", "-h", SEQFILTER_HELP},
        {"vrk", "-h", VRK_HELP},
        {"seqfilter", "--version", "seqfilter " + VERSION + "\n"},
        {"vrk", "--version", "vrk " + VERSION + "\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.program + " " + k.arg);
        // A new directory for each case, so the emptiness check below speaks of this run alone.
        // The extra argument "more" shows that what follows the option does not change the answer.
        TempDir dir;
        // Neither a bad setting nor a snapshot is looked at: nothing starts.
        auto r = run_in(dir, k.program, {k.arg, "more"},
                        {"ULVERIN_ROWS=30", "ULVERIN_SNAPSHOT=" + dir.file("shot.txt")});
        // ULVERIN_ROWS=30 makes an ordinary run end with 2, as the settings tests below expect, so
        // a 0 here means the option was answered ahead of that refusal.
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, k.out);
        EXPECT_EQ(r.err, "");
        // The snapshot path lies in this directory, so an empty listing also proves that no
        // snapshot was written.
        EXPECT_TRUE(files(dir).empty());
        // On one screen.
        EXPECT_LE(std::count(r.out.begin(), r.out.end(), '\n'), 24);
        // Walks the answer line by line; end - start is the length without the line end. For
        // "ab\ncd\n" the first pass has start 0 and end 2, a length of 2, and the next line starts
        // at 3. A line of 80 bytes passes, one of 81 fails.
        size_t start = 0;
        while (start < r.out.size()) {
            size_t end = r.out.find('\n', start);
            EXPECT_LE(end - start, 80u) << r.out.substr(start, end - start);
            start = end + 1;
        }
    }
}

TEST(LauncherOptions, AnAnswerThatCannotBeWrittenFails) {
    // Writes to /dev/full fail with "no space left on device", which gives a write error on
    // demand. Systems without the device skip the test.
    if (!testutil::file_exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    TempDir dir;
    for (const char* arg : {"--help", "--version"}) {
        SCOPED_TRACE(arg);
        // A shell is needed to point standard output at the device while standard error goes to a
        // file. The cd puts err.txt in the temporary directory, and > empties it again for the
        // second option.
        const std::string cmd = "cd '" + dir.path() + "' && '" + testutil::bin("seqfilter") + "' " +
                                arg + " >/dev/full 2>err.txt";
        const int status = std::system(cmd.c_str());
        // std::system returns a wait status, not an exit code. WEXITSTATUS has a meaning only
        // after a normal exit, so the test stops here if there was none.
        ASSERT_TRUE(WIFEXITED(status));
        // A failed write gives 1, which keeps it apart from the 2 of a refused argument or
        // setting.
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(testutil::read_file(dir.file("err.txt")),
                  "seqfilter: cannot write the answer: No space left on device\n");
    }
}

// Only the first argument is an option, and only spelt exactly so; ./--help is a file.
TEST(LauncherOptions, OtherArgumentsReachTheProgram) {
    TempDir dir;
    testutil::write_file(dir.file("--help"), "\x1b[1mhelp\x1b[0m file");
    // The source for the vrk run below: ./--help does not contain .ASC, so the extension is added,
    // and this lower-case file has to be found for it.
    testutil::write_file(dir.file("--help.asc"), "F1 hello\r\n");
    auto sf = run_in(dir, "seqfilter", {"./--help", "out.txt"});
    EXPECT_EQ(sf.exit_code, 0);
    EXPECT_EQ(sf.out, "");
    EXPECT_EQ(testutil::read_file(dir.file("out.txt")), "help file");
    auto vrk = run_in(dir, "vrk", {"./--help"});
    EXPECT_EQ(vrk.exit_code, 0);
    // The length is given because the bytes include zeros, at which a plain literal would be cut
    // short: 3 before the name, 10 for --HELP.VRK and 8 after it make 21.
    EXPECT_EQ(testutil::read_file(dir.file("--HELP.BIN")),
              std::string("\x01\x00\x0a--HELP.VRK\x00\x3b\x05hello", 21));
    // As the output's name, and in another spelling, it is a file name too.
    auto second = run_in(dir, "seqfilter", {"./--help", "--help"});
    EXPECT_EQ(second.exit_code, 0);
    // Input and output are the same file in this run. It must keep its original bytes, escape
    // codes included, and not become the plain "help file".
    EXPECT_EQ(testutil::read_file(dir.file("--help")), "\x1b[1mhelp\x1b[0m file");
    // No file here is spelt --HELP, so the input has to be matched to --help without regard to
    // case. The run also needs that file as the one before it left it.
    auto upper = run_in(dir, "seqfilter", {"--HELP", "upper.txt"});
    EXPECT_EQ(upper.exit_code, 0);
    EXPECT_EQ(testutil::read_file(dir.file("upper.txt")), "help file");
}

// -h is the help only when no file of that name is there; - is a file too when one is.
TEST(LauncherOptions, DashNamesAFileThatExists) {
    TempDir dir;
    testutil::write_file(dir.file("-h"), "\x1b[1mdash h\x1b[0m file");
    testutil::write_file(dir.file("-"), "\x1b[1mdash\x1b[0m file");
    testutil::write_file(dir.file("-h.asc"), "F1 hello\r\n");
    struct Case {
        const char* program;
        std::vector<std::string> args;
        const char* file;  // what the run wrote
        std::string bytes;
    };
    // The cases share one directory and their order matters: the third overwrites the file named
    // -, which the second has to read first with its own text.
    const Case cases[] = {
        {"seqfilter", {"-h", "out.txt"}, "out.txt", "dash h file"},
        {"seqfilter", {"-", "dash.txt"}, "dash.txt", "dash file"},
        {"seqfilter", {"-h", "-"}, "-", "dash h file"},
        // vrk's -h names the source -H.ASC, found in any case.
        {"vrk", {"-h"}, "-H.BIN", std::string("\x01\x00\x06-H.VRK\x00\x3b\x05hello", 17)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.program) + " " + k.args[0] + " " + k.file);
        auto r = run_in(dir, k.program, k.args);
        EXPECT_EQ(r.exit_code, 0);
        // Empty output is what tells a file from an option here: help for -h, or text sent to
        // standard output for -, would show up in it.
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(testutil::read_file(dir.file(k.file)), k.bytes);
    }
}

// seqfilter's - is standard input as the input, standard output as the output: a pipe or a
// file, read and written byte for byte.
TEST(LauncherOptions, DashIsStandardInputOrOutput) {
    // This directory must never hold a file named -, because such a file would be taken in place
    // of the standard streams.
    TempDir dir;
    std::string art;
    for (int i = 0; i < 3000; i++)
        art += "\x1b[1;3" + std::to_string(i % 8) + "mline " + std::to_string(i) + "\r\n";
    std::string text;
    for (int i = 0; i < 3000; i++) text += "line " + std::to_string(i) + "\r\n";
    testutil::write_file(dir.file("art.ans"), art);
    // The program's path and the directory become part of a shell command, so both are quoted
    // against spaces and other special characters.
    const std::string sf = testutil::shell_quote(testutil::bin("seqfilter"));
    const std::string cd = "cd " + testutil::shell_quote(dir.path()) + " && ULVERIN_DISPLAY=none ";
    struct Case {
        const char* what;
        std::string command;
        std::string file;  // where the text is, or "" for the command's output
    };
    // Each command takes its input from a pipe, from art.ans or from /dev/null, so no run waits on
    // the input of the test itself.
    const Case cases[] = {
        {"input from a pipe", "cat art.ans | " + sf + " - piped.txt", "piped.txt"},
        {"input from a file", sf + " - redirected.txt <art.ans", "redirected.txt"},
        {"output to a pipe", sf + " art.ans - </dev/null | cat", ""},
        {"output to a file", sf + " art.ans - </dev/null >out.txt", "out.txt"},
        {"both", "cat art.ans | " + sf + " - - | cat", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        int status = -1;
        const std::string out = testutil::shell_out(cd + k.command + " 2>err.txt", &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(testutil::read_file(dir.file("err.txt")), "");
        EXPECT_EQ(k.file.empty() ? out : testutil::read_file(dir.file(k.file)), text);
    }
    // A reader that stops early takes the first bytes.
    int status = -1;
    EXPECT_EQ(
        testutil::shell_out(cd + sf + " art.ans - </dev/null 2>/dev/null | head -c 13", &status),
        "line 0\r\nline ");
}

TEST(LauncherSettings, ARefusedSettingStopsBeforeTheProgram) {
    struct Case {
        std::vector<std::string> env;
        std::string err;  // after "PROGRAM: "
    };
    // Compared word for word and in this order, so a setting that is added, renamed or moved in
    // the program has to be changed here and in the test below.
    const std::string names =
        "the settings are ULVERIN_DISPLAY, ULVERIN_SNAPSHOT, ULVERIN_ROWS, ULVERIN_VIDEO, "
        "ULVERIN_XMS, ULVERIN_DOSVER, ULVERIN_DESQVIEW, ULVERIN_TRANSCRIPT, ULVERIN_ICE, "
        "ULVERIN_DOTS, ULVERIN_CURSOR, ULVERIN_BAUD, ULVERIN_RECORD\n";
    // Several values sit right beside a good one: 65536 is one above the highest ULVERIN_XMS, and
    // ULVERIN_ROW lacks one letter of a real name. In the last case the single byte 1B has to come
    // out as the four characters \x1B.
    const Case cases[] = {
        {{"ULVERIN_ROWS=30"},
         "ULVERIN_ROWS=\"30\" is refused: ULVERIN_ROWS takes 25, 28, 43 or 50\n"},
        {{"ULVERIN_VIDEO=vga"},
         "ULVERIN_VIDEO=\"vga\" is refused: ULVERIN_VIDEO takes color, colour or mono\n"},
        {{"ULVERIN_DISPLAY=bogus"},
         "ULVERIN_DISPLAY=\"bogus\" is refused: ULVERIN_DISPLAY takes auto, tty or none\n"},
        {{"ULVERIN_SNAPSHOT=screen.gif"},
         "ULVERIN_SNAPSHOT=\"screen.gif\" is refused: ULVERIN_SNAPSHOT takes a file name "
         "ending in .bin, .txt, .ans, .html, .htm or .png\n"},
        {{"ULVERIN_XMS=65536"},
         "ULVERIN_XMS=\"65536\" is refused: ULVERIN_XMS takes a number from 0 to 65535\n"},
        {{"ULVERIN_DOSVER=5.0.1"},
         "ULVERIN_DOSVER=\"5.0.1\" is refused: ULVERIN_DOSVER takes a version from 1.00 to "
         "255.99, such as 3.30\n"},
        {{"ULVERIN_DESQVIEW=yes"},
         "ULVERIN_DESQVIEW=\"yes\" is refused: ULVERIN_DESQVIEW takes 0 or 1\n"},
        {{"ULVERIN_ROW=50"}, "ULVERIN_ROW is not a setting; " + names},
        // A control byte in a value is shown escaped, not sent to the terminal.
        {{"ULVERIN_ROWS=\x1b[2J"},
         "ULVERIN_ROWS=\"\\x1B[2J\" is refused: ULVERIN_ROWS takes 25, 28, 43 or 50\n"},
    };
    // Both programs must refuse with the same words after their own name, which gives 18 runs for
    // the 9 cases.
    for (const char* program : {"seqfilter", "vrk"}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(program) + " " + k.env[0]);
            TempDir dir;
            // With a real input file the seqfilter arguments are good, so a run that got past the
            // settings would leave an out.txt. The listing at the end, holding in.cap alone, shows
            // that it did not.
            testutil::write_file(dir.file("in.cap"), "text");
            auto r = run_in(dir, program, {"in.cap", "out.txt"}, k.env);
            EXPECT_EQ(r.exit_code, 2);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, std::string(program) + ": " + k.err);
            EXPECT_EQ(files(dir), std::vector<std::string>{"in.cap"});
        }
    }
}

TEST(LauncherSettings, EveryRefusalIsToldAndGoodOnesRun) {
    TempDir dir;
    testutil::write_file(dir.file("in.cap"), "\x1b[1mtext");
    // Two of the three settings are bad and ULVERIN_VIDEO=mono is good. A check that stopped at
    // the first refusal would lose the second message, and one that complained of mono would add a
    // third.
    auto bad = run_in(dir, "seqfilter", {"in.cap", "out.txt"},
                      {"ULVERIN_ROWS=30", "ULVERIN_TYPO=1", "ULVERIN_VIDEO=mono"});
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_EQ(bad.err,
              "seqfilter: ULVERIN_ROWS=\"30\" is refused: ULVERIN_ROWS takes 25, 28, 43 or 50\n"
              "seqfilter: ULVERIN_TYPO is not a setting; the settings are ULVERIN_DISPLAY, "
              "ULVERIN_SNAPSHOT, ULVERIN_ROWS, ULVERIN_VIDEO, ULVERIN_XMS, ULVERIN_DOSVER, "
              "ULVERIN_DESQVIEW, ULVERIN_TRANSCRIPT, ULVERIN_ICE, ULVERIN_DOTS, ULVERIN_CURSOR, "
              "ULVERIN_BAUD, ULVERIN_RECORD\n");
    // Values it takes, an empty one (as unset), and names that are not ULVERIN_ ones.
    auto good = run_in(dir, "seqfilter", {"in.cap", "out.txt"},
                       {"ULVERIN_ROWS=50", "ULVERIN_VIDEO=colour", "ULVERIN_XMS=0",
                        "ULVERIN_DOSVER=3.3", "ULVERIN_DESQVIEW=", "ULVERIN_TYPO=", "ULVERIN=1",
                        "ulverin_rows=7", "ULVERIN_SNAPSHOT=" + dir.file("shot.TXT")});
    // Success here covers some edges: 0 is the lowest ULVERIN_XMS, 3.3 passes without a second
    // decimal, .TXT passes in capitals, and ULVERIN_TYPO, refused above with the value 1, passes
    // when empty.
    EXPECT_EQ(good.exit_code, 0) << good.err;
    EXPECT_EQ(good.err, "");
    EXPECT_EQ(testutil::read_file(dir.file("out.txt")), "text");
    // 50 rows of text, the view window's marker on the second.
    const std::string shot = testutil::read_file(dir.file("shot.TXT"));
    // One line end for each screen row, so the count follows ULVERIN_ROWS=50 and shows that the
    // setting reached the screen.
    EXPECT_EQ(std::count(shot.begin(), shot.end(), '\n'), 50);
    // The first row is blank, so the text opens with its bare line end, followed by the 12
    // characters of the marker: 13 in all. Taking substr from 0 is valid on an empty string too,
    // so an empty snapshot fails the comparison and does not throw.
    EXPECT_EQ(shot.substr(0, 13), "\n[ Top Line ]");
}

}  // namespace
