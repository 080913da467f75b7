// The command line of seqrender: what each option sets, and what a usage error says.
#include <gtest/gtest.h>

#include <regex>

#include "seqrender/cli.h"

namespace {

using sr::Args;
using sr::Parsed;

// Hands argv on as it stands, with no program name in front, so the first element is already an
// option or an input. The outcome is returned, while the settings and the message come back
// through a and err.
Parsed parse(const std::vector<std::string>& argv, Args& a, std::string& err) {
    return sr::parse_args(argv, a, err);
}

TEST(SeqrenderArgs, DefaultsAndInputs) {
    Args a;
    std::string err;
    ASSERT_EQ(parse({"art", "-", "pack.zip"}, a, err), Parsed::Run) << err;
    EXPECT_EQ(a.inputs, (std::vector<std::string>{"art", "-", "pack.zip"}));
    EXPECT_EQ(a.out_dir, ".");
    EXPECT_EQ(a.formats, std::vector<sr::Format>{sr::Format::Png});
    EXPECT_EQ(a.baud, 28800u);
    EXPECT_EQ(a.jobs, 0);
    EXPECT_FALSE(a.quiet);
    // With no reading option on the command line, every one of these fields tests as false. A
    // default filled in here would look the same as a user's choice.
    EXPECT_FALSE(a.read.layout || a.read.width || a.read.font_height || a.read.dots || a.read.ice ||
                 a.read.lf_is_crlf || a.read.kind);
}

// Values come in three ways: joined to a short option (-j3), after an equals sign (--baud=9600) or
// as the next argument (--width 160).
TEST(SeqrenderArgs, EveryOptionInEachSpelling) {
    Args a;
    std::string err;
    ASSERT_EQ(parse({"-o",       "out",    "-fpng,json,png",
                     "-j3",      "-q",     "--baud=9600",
                     "--layout", "screen", "--width",
                     "160",      "--font", "IBM EGA43 850",
                     "--dots=9", "--ice",  "1",
                     "--lf",     "0",      "--format-in",
                     "pcboard",  "x.ans"},
                    a, err),
              Parsed::Run)
        << err;
    EXPECT_EQ(a.out_dir, "out");
    // A repeated format is written once.
    EXPECT_EQ(a.formats, (std::vector<sr::Format>{sr::Format::Png, sr::Format::Json}));
    EXPECT_EQ(a.jobs, 3);
    EXPECT_TRUE(a.quiet);
    EXPECT_EQ(a.baud, 9600u);
    EXPECT_EQ(a.read.layout, sr::Layout::Screen);
    EXPECT_EQ(a.read.width, 160);
    // "IBM EGA43 850" gives 8 as plain "IBM EGA43" does: the number after the name leaves the
    // height alone.
    EXPECT_EQ(a.read.font_height, 8);
    EXPECT_EQ(a.read.dots, 9);
    EXPECT_EQ(a.read.ice, true);
    EXPECT_EQ(a.read.lf_is_crlf, false);
    EXPECT_EQ(a.read.kind, sr::Kind::Pcboard);

    // The same Args is parsed into again, and x.ans from the first call must not remain among the
    // inputs checked below. In -qj5 the q takes no value, so j follows it in the same argument and
    // takes the 5.
    ASSERT_EQ(
        parse({"--output=o", "--format", "txt", "--jobs", "2", "--quiet", "-qj5", "--", "-f", "-"},
              a, err),
        Parsed::Run)
        << err;
    EXPECT_EQ(a.out_dir, "o");
    // The last setting wins: --jobs 2 comes first, then the 5 of -qj5.
    EXPECT_EQ(a.jobs, 5);
    EXPECT_TRUE(a.quiet);
    // After --, and "-" alone, are inputs.
    EXPECT_EQ(a.inputs, (std::vector<std::string>{"-f", "-"}));
}

// Names match in either case, with or without IBM in front and with a trailing number such as 437.
// A bare height of 16, 14 or 8 works too.
TEST(SeqrenderArgs, FontNamesAndHeights) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"IBM VGA", 16},  {"ibm vga 437", 16}, {"VGA50", 8}, {"IBM EGA", 14},
        {"IBM EGA43", 8}, {"16", 16},          {"14", 14},   {"8", 8},
    };
    for (const auto& [name, h] : cases) {
        Args a;
        std::string err;
        ASSERT_EQ(parse({"--font", name, "x"}, a, err), Parsed::Run) << name << ": " << err;
        EXPECT_EQ(a.read.font_height, h) << name;
    }
}

TEST(SeqrenderArgs, HelpAndVersionComeFirst) {
    Args a;
    std::string err;
    // The bad format stands before --help, so the error wins. Without an error ahead of it, --help
    // wins even after an input, and -h needs no input at all.
    EXPECT_EQ(parse({"-f", "bad", "--help"}, a, err), Parsed::Usage);
    EXPECT_EQ(parse({"x", "--help"}, a, err), Parsed::Help);
    EXPECT_EQ(parse({"-h"}, a, err), Parsed::Help);
    EXPECT_EQ(parse({"--version", "x"}, a, err), Parsed::Version);
    // regex_match takes the whole text, so anything besides the name, three dotted numbers and one
    // newline fails.
    EXPECT_TRUE(
        std::regex_match(sr::version_text(), std::regex("seqrender [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << sr::version_text();
}

TEST(SeqrenderArgs, UsageErrorsSayWhy) {
    // Messages name the option as typed and quote the refused value. An option at the end of the
    // line lacks a value, whereas an empty string counts as a value and is refused as a folder. A
    // bare "-o -" fails because the default format is png, which is not text.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "no file, folder or pack named"},
        {{"-q"}, "no file, folder or pack named"},
        {{"-x", "a"}, "unknown option '-x'"},
        {{"--bogus=1", "a"}, "unknown option '--bogus=1'"},
        {{"a", "-o"}, "option '-o' needs a value"},
        {{"-o", "", "a"}, "option '-o' takes a folder, or - for standard output, not ''"},
        {{"-f", "png,,txt", "a"},
         "option '-f' takes a comma-separated list of png, html, txt, ans, gif and json, not "
         "'png,,txt'"},
        {{"-f", "jpg", "a"},
         "option '-f' takes a comma-separated list of png, html, txt, ans, gif and json, not "
         "'jpg'"},
        {{"-j", "0", "a"}, "option '-j' takes a number from 1 to 1024, not '0'"},
        {{"-j", "2x", "a"}, "option '-j' takes a number from 1 to 1024, not '2x'"},
        {{"--baud", "99", "a"}, "option '--baud' takes a number from 100 to 1000000, not '99'"},
        {{"--layout", "page", "a"}, "option '--layout' takes canvas or screen, not 'page'"},
        {{"--width", "0", "a"}, "option '--width' takes a number from 1 to 4096, not '0'"},
        {{"--width", "65535", "a"}, "option '--width' takes a number from 1 to 4096, not '65535'"},
        {{"--font", "12", "a"},
         "option '--font' takes IBM VGA, IBM VGA50, IBM EGA, IBM EGA43, 16, 14 or 8, not '12'"},
        {{"--font", "Amiga Topaz", "a"},
         "option '--font' takes IBM VGA, IBM VGA50, IBM EGA, IBM EGA43, 16, 14 or 8, not "
         "'Amiga Topaz'"},
        {{"--dots", "7", "a"}, "option '--dots' takes 8 or 9, not '7'"},
        {{"--ice", "yes", "a"}, "option '--ice' takes 0 or 1, not 'yes'"},
        {{"--lf=2", "a"}, "option '--lf' takes 0 or 1, not '2'"},
        {{"--format-in", "rip", "a"},
         "option '--format-in' takes ansi, avatar, pcboard or bin, not 'rip'"},
        {{"--quiet=1", "a"}, "option '--quiet' takes no value"},
        {{"-o", "-", "a"},
         "-o - writes one text format (-f html, txt, ans or json) to standard output"},
        {{"-o", "-", "-f", "txt,json", "a"},
         "-o - writes one text format (-f html, txt, ans or json) to standard output"},
        {{"-o", "-", "-f", "gif", "a"},
         "-o - writes one text format (-f html, txt, ans or json) to standard output"},
    };
    for (const auto& [argv, want] : cases) {
        Args a;
        std::string err;
        // EXPECT rather than ASSERT lets the remaining cases run after a mismatch.
        EXPECT_EQ(parse(argv, a, err), Parsed::Usage) << want;
        EXPECT_EQ(err, want);
    }
    Args a;
    std::string err;
    // All four parses share one Args, so each -f has to replace the list before it: were html
    // still there when txt came, two formats would be refused for standard output.
    for (const char* f : {"html", "txt", "ans", "json"})
        EXPECT_EQ(parse({"-o", "-", "-f", f, "a"}, a, err), Parsed::Run) << f << ": " << err;
}

}  // namespace
