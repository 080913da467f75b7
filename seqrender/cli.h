// The command line of seqrender: its options read into Args, the help and the version.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "seqrender/art.h"
#include "seqrender/render.h"

namespace sr {

struct Args {
    std::vector<std::string> inputs;  // files, folders, packs, "-" for standard input
    std::string out_dir = ".";        // "-": one text format to standard output
    std::vector<Format> formats = {Format::Png};
    std::uint32_t baud = 28800;
    ReadOptions read;
    int jobs = 0;  // 0: the machine's cores
    bool quiet = false;
};

enum class Parsed { Run, Help, Version, Usage };

// Reads the arguments after the program's name. Usage: the one-line reason in err.
Parsed parse_args(const std::vector<std::string>& argv, Args& args, std::string& err);

// The text of --help (at most 24 lines of at most 80 columns) and of --version.
const char* help_text();
std::string version_text();

// A text format: one that -o - may write to standard output.
bool is_text(Format f);

}  // namespace sr
