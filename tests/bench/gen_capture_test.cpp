// gen_capture, the bench's inputs: each mode gives the same bytes from run to run and from
// version to version (figures taken on different days compare only then), and the AVATAR
// capture holds the mix of codes it is made for.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/testutil.h"

namespace {

std::string generate(const std::vector<std::string>& args) {
    const auto r = testutil::run(testutil::bin("gen_capture"), args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
}

std::uint64_t fnv1a(const std::string& s) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ull;
    return h;
}

TEST(GenCapture, EachModeGivesTheSameBytesAsEver) {
    static const struct {
        const char* mode;
        std::uint64_t hash;
    } MODES[] = {
        {"", 0xa7f1076754804830ull},
        {"dense", 0xcf19de50f9f0631cull},
        {"avatar", 0xe39ee7d20b4c6124ull},
    };
    for (const auto& m : MODES) {
        std::vector<std::string> args = {"1"};
        if (*m.mode) args.push_back(m.mode);
        const std::string once = generate(args);
        EXPECT_EQ(once.size(), 1000000u) << m.mode;
        EXPECT_EQ(once, generate(args)) << m.mode << ": two runs differ";
        EXPECT_EQ(fnv1a(once), m.hash)
            << "mode '" << m.mode
            << "' writes other bytes: the bench's earlier figures no longer compare";
    }
}

TEST(GenCapture, AvatarCaptureHoldsTheMixOfCodesPerMiB) {
    const std::string s = generate({"4", "avatar"});
    std::map<std::string, double> n;
    std::map<int, double> commands;
    size_t stray = 0;
    // The capture's own grammar: each ^V command with its operands, ^Y c n, CR LF, an SGR
    // sequence up to its "m"; everything else is text.
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = (unsigned char)s[i];
        if (c == 0x16 && i + 1 < s.size()) {
            const int k = (unsigned char)s[i + 1];
            n["^V"]++;
            commands[k]++;
            size_t operands = k == 0x01 ? 1 : k == 0x08 ? 2 : k == 0x0A ? 5 : k == 0x0C ? 3 : 0;
            if (k == 0x19 && i + 2 < s.size()) operands = 1 + (unsigned char)s[i + 2] + 1;
            i += 2 + operands;
        } else if (c == 0x19) {
            n["^Y"]++;
            i += 3;
        } else if (c == 0x0C) {
            n["^L"]++;
            i++;
        } else if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
            n["line end"]++;
            i += 2;
        } else if (c == 0x1B) {
            n["SGR"]++;
            i = s.find('m', i);
            if (i == std::string::npos) break;
            i++;
        } else {
            stray += c < 0x20;
            i++;
        }
    }
    const double mib = double(s.size()) / (1 << 20);
    const std::map<std::string, double> wanted = {
        {"^V", 52000}, {"^Y", 15000}, {"^L", 10000}, {"line end", 35000}, {"SGR", 7000}};
    for (const auto& [what, per_mib] : wanted) {
        EXPECT_GT(n[what] / mib, per_mib * 0.9) << what;
        EXPECT_LT(n[what] / mib, per_mib * 1.1) << what;
    }
    EXPECT_EQ(stray, 0u) << "control characters in the text";
    // Every command the filter carries out is there, none of them rare.
    for (int k : {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x0A, 0x0C, 0x19})
        EXPECT_GT(commands[k], n["^V"] / 100) << "^V command " << k;
}

}  // namespace
