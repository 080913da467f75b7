// What --help and --version answer for each program, before the machine starts.
#pragma once
#include <string>
#include <string_view>

namespace pc::host {

// The program's version, as the build names it.
const char* program_version();

// The whole --help text of a program (its usage, description, options, the settings and
// the exit status), or empty for a program the launcher knows no usage of.
std::string program_help(std::string_view program);

// The --version text: the program's name and version and a line end.
std::string program_version_text(std::string_view program);

}  // namespace pc::host
