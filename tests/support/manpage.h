// The text of a man page as a reader sees it, for tests that hold the programs' messages
// and the page to the same words.
#pragma once
#include <string>

namespace testutil {

// The page man/NAME.1 as running text: the font and other macros taken out, escapes
// replaced by what they print, every run of white space as one blank.
std::string man_text(const std::string& name);

// True when the page holds the message, its white space (line ends included) counted as
// one blank.
bool man_says(const std::string& page_text, const std::string& message);

}  // namespace testutil
