// The command tail a program gets from the arguments it was started with.
#pragma once
#include <string>

namespace pc::host {

// Each argument is carried as typed when the tail can hold it so. One with a space, a tab
// or a carriage return goes as its DOS short form, which needs the file, or for a new
// file its directory, to exist; when the tail would be longer than 127 characters, the
// arguments with a shorter form take it, the largest saving first, until it fits.
struct CommandLine {
    std::string tail;    // the arguments as the program gets them, joined by single spaces
    std::string arg;     // the argument that cannot be carried, as typed
    std::string reason;  // why not; empty when the tail carries every argument
};
CommandLine command_line(int argc, char** argv);

// The message for an argument that cannot be carried, with the program's name (the last
// component of argv[0]) and a line end.
std::string refusal(const char* argv0, const CommandLine& cl);

}  // namespace pc::host
