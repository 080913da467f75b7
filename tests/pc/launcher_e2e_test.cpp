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

namespace {

using testutil::TempDir;

// Running inside the temporary directory lets the tests use relative names and find there whatever
// the program writes. Each env entry has the form NAME=value.
testutil::RunResult run_in(const TempDir& dir, const std::string& program,
                           const std::vector<std::string>& args,
                           std::vector<std::string> env = {}) {
    testutil::RunOptions o;
    o.cwd = dir.path();
    o.env = std::move(env);
    return testutil::run(testutil::bin(program), args, o);
}

// Directory iteration has no fixed order, so the names are sorted to be compared with a list.
// Subdirectories are named but not entered.
std::vector<std::string> files(const TempDir& dir) {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Must stay above the help texts: objects in one source file are initialized in order of
// definition, and the strings below are built from it before main() runs.
const std::string VERSION = pc::host::program_version();

// The settings part comes from settings_help(), so a change there alters the expected text too.
// The lines around it are literals and have to be edited together with the program's help.
const std::string OPTIONS_AND_SETTINGS =
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n" +
    pc::host::settings_help() +
    "\n"
    "Exit status: 0, also when a file cannot be read or written; 2 when an argument\n"
    "or a setting is refused; 1 when the answer to --help or --version cannot be\n"
    "written.\n";

// Compared byte for byte with the program's output, so a change of wording or line breaks has to
// be made in both places. Each line must also fit in 80 columns.
const std::string SEQFILTER_HELP =
    "seqfilter " + VERSION +
    ": show a captured terminal session and write its plain text\n"
    "\n"
    "Usage: seqfilter INFILE [OUTFILE]\n"
    "       seqfilter --help | --version\n"
    "\n"
    "Shows INFILE, a session captured from a terminal connection, with its ANSI\n"
    "escape sequences and AVATAR codes carried out on a text window of the screen,\n"
    "and writes its plain text (every byte that belongs to no sequence or code,\n"
    "zero bytes aside) to OUTFILE. Without OUTFILE, or when it cannot be created,\n"
    "asks \"View File? (Y/n)\": Y, y or Enter shows the file without writing\n"
    "anything, any other key ends. Ctrl-C or Ctrl-Break stops.\n"
    "A file named --help is given as ./--help.\n" +
    OPTIONS_AND_SETTINGS;

// The naming rule told here is seen at work in OtherArgumentsReachTheProgram, where the name
// ./--help reads --help.asc and writes --HELP.BIN.
const std::string VRK_HELP =
    "vrk " + VERSION +
    ": compile a key translation source into a translation table\n"
    "\n"
    "Usage: vrk NAME\n"
    "       vrk --help | --version\n"
    "\n"
    "Compiles the key translation source NAME.ASC (.ASC is added when the name does\n"
    "not contain it) into the table NAME.BIN, its base name cut to 8 characters;\n"
    "rename the table NAME.VRK for the terminal program. A source line holds a key\n"
    "description (F1, SF10, CTRL+HOME, Keypad5, ...), spaces and the text the key\n"
    "sends; a ; begins a comment. Messages go to standard output.\n"
    "A file named --help is given as ./--help.\n" +
    OPTIONS_AND_SETTINGS;

TEST(LauncherOptions, HelpAndVersionAnswerWithoutStarting) {
    // The expected texts are built from the same version string, so an empty one would match
    // itself below; it has to be ruled out here.
    EXPECT_FALSE(VERSION.empty());
    struct Case {
        std::string program, arg, out;
    };
    const Case cases[] = {
        {"seqfilter", "--help", SEQFILTER_HELP},
        {"vrk", "--help", VRK_HELP},
        {"seqfilter", "--version", "seqfilter " + VERSION + "\n"},
        {"vrk", "--version", "vrk " + VERSION + "\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.program + " " + k.arg);
        // A fresh directory for each case lets the later check for no files prove that the
        // snapshot was not written.
        TempDir dir;
        // Neither a bad setting nor a snapshot is looked at: nothing starts.
        auto r = run_in(dir, k.program, {k.arg, "more"},
                        {"ULVERIN_ROWS=30", "ULVERIN_SNAPSHOT=" + dir.file("shot.txt")});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, k.out);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(files(dir).empty());
        // Walks the answer line by line, measuring from start to the next newline. For "ab\ncd\n"
        // the ends are 2 and 5, and start reaches 6, the size, which stops the loop.
        size_t start = 0;
        while (start < r.out.size()) {
            size_t end = r.out.find('\n', start);
            EXPECT_LE(end - start, 80u) << r.out.substr(start, end - start);
            start = end + 1;
        }
    }
}

TEST(LauncherOptions, AnAnswerThatCannotBeWrittenFails) {
    // Writes to /dev/full fail with ENOSPC, which stands in for a full disk; a system without the
    // device skips the test.
    if (!testutil::file_exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    TempDir dir;
    for (const char* arg : {"--help", "--version"}) {
        SCOPED_TRACE(arg);
        // The shell does the redirections, so standard output can be the full device while the
        // message is kept in err.txt. The cd comes first, because err.txt is a relative name.
        const std::string cmd = "cd '" + dir.path() + "' && '" + testutil::bin("seqfilter") + "' " +
                                arg + " >/dev/full 2>err.txt";
        const int status = std::system(cmd.c_str());
        // system() returns a wait status, not an exit code, so it must be known to be a normal
        // exit before WEXITSTATUS means anything.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(testutil::read_file(dir.file("err.txt")),
                  "seqfilter: cannot write the answer: No space left on device\n");
    }
}

// Only the first argument is an option, and only spelt exactly so; ./--help is a file.
TEST(LauncherOptions, OtherArgumentsReachTheProgram) {
    TempDir dir;
    // The capture holds two escape sequences around the word help, so the plain text "help file"
    // shows that the file was really processed and not merely copied.
    testutil::write_file(dir.file("--help"), "\x1b[1mhelp\x1b[0m file");
    testutil::write_file(dir.file("--help.asc"), "F1 hello\r\n");
    auto sf = run_in(dir, "seqfilter", {"./--help", "out.txt"});
    EXPECT_EQ(sf.exit_code, 0);
    EXPECT_EQ(sf.out, "");
    EXPECT_EQ(testutil::read_file(dir.file("out.txt")), "help file");
    auto vrk = run_in(dir, "vrk", {"./--help"});
    EXPECT_EQ(vrk.exit_code, 0);
    // The explicit length of 21 keeps the zero bytes; built from the bare literal, the string
    // would stop before the first of them and hold one byte.
    EXPECT_EQ(testutil::read_file(dir.file("--HELP.BIN")),
              std::string("\x01\x00\x0a--HELP.VRK\x00\x3b\x05hello", 21));
    // As the output's name, and in another spelling, it is a file name too.
    auto second = run_in(dir, "seqfilter", {"./--help", "--help"});
    // Input and output name the same file here. The run still exits with 0, and the capture must
    // come through with its escape sequences intact.
    EXPECT_EQ(second.exit_code, 0);
    EXPECT_EQ(testutil::read_file(dir.file("--help")), "\x1b[1mhelp\x1b[0m file");
    // Only --help exists on disk, so reading it under the name --HELP also shows that the program
    // finds files without regard to case.
    auto upper = run_in(dir, "seqfilter", {"--HELP", "upper.txt"});
    EXPECT_EQ(upper.exit_code, 0);
    EXPECT_EQ(testutil::read_file(dir.file("upper.txt")), "help file");
}

// A refusal must come before any work: status 2, nothing on standard output, the message on
// standard error and no new file. Both programs share the cases, so the program's name is put in
// front of the message when comparing.
TEST(LauncherSettings, ARefusedSettingStopsBeforeTheProgram) {
    struct Case {
        std::vector<std::string> env;
        std::string err;  // after "PROGRAM: "
    };
    // The whole list is compared, order included, so a setting that is added, renamed or moved has
    // to be changed here and in the test below.
    const std::string names =
        "the settings are ULVERIN_DISPLAY, ULVERIN_SNAPSHOT, ULVERIN_ROWS, ULVERIN_VIDEO, "
        "ULVERIN_XMS, ULVERIN_DOSVER, ULVERIN_DESQVIEW, ULVERIN_TRANSCRIPT, ULVERIN_ICE, "
        "ULVERIN_DOTS, ULVERIN_CURSOR, ULVERIN_BAUD, ULVERIN_RECORD\n";
    // Some values sit just outside what is accepted: 65536 is one more than the XMS maximum, and
    // 5.0.1 has one part too many for a version. ULVERIN_ROW is a known name short of one letter,
    // and it is refused as a name whatever its value.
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
    for (const char* program : {"seqfilter", "vrk"}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(program) + " " + k.env[0]);
            TempDir dir;
            testutil::write_file(dir.file("in.cap"), "text");
            auto r = run_in(dir, program, {"in.cap", "out.txt"}, k.env);
            EXPECT_EQ(r.exit_code, 2);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, std::string(program) + ": " + k.err);
            // The input alone remains; an out.txt or any other new file would mean that the
            // program had started.
            EXPECT_EQ(files(dir), std::vector<std::string>{"in.cap"});
        }
    }
}

TEST(LauncherSettings, EveryRefusalIsToldAndGoodOnesRun) {
    TempDir dir;
    testutil::write_file(dir.file("in.cap"), "\x1b[1mtext");
    // Two refusals stand beside one good setting. Both are reported, in the order given and each
    // on a line with the program's name, so the first does not hide the second; the good one is
    // not mentioned.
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
    // An unknown ULVERIN_ name passes when its value is empty. ULVERIN without the underscore and
    // the lower-case name are not taken as settings at all, so 7 rows is not refused. The
    // snapshot's ending is accepted in capitals.
    EXPECT_EQ(good.exit_code, 0) << good.err;
    EXPECT_EQ(good.err, "");
    EXPECT_EQ(testutil::read_file(dir.file("out.txt")), "text");
    // 50 rows of text, the view window's marker on the second.
    const std::string shot = testutil::read_file(dir.file("shot.TXT"));
    // Each screen row ends in one newline, so the count equals the number of rows and shows that
    // ULVERIN_ROWS=50 took effect.
    EXPECT_EQ(std::count(shot.begin(), shot.end(), '\n'), 50);
    // The first row is blank and written without trailing spaces, so the file begins with its
    // newline. That byte and the 12 characters of the marker make the 13 compared.
    EXPECT_EQ(shot.substr(0, 13), "\n[ Top Line ]");
}

}  // namespace
