// The inputs of a run: the files, folders, packs and "-" named on the command line, walked
// into a list of files to render, each with the name of its outputs; and their bytes, read
// once, at most INPUT_LIMIT of them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "out/outfile.h"

struct archive;

namespace sr {

// The most bytes an input may have: a larger one is not rendered.
constexpr std::uint64_t INPUT_LIMIT = 64ull << 20;
// The reason given for one.
std::string too_large();

struct Input {
    enum class Source { File, Stdin, Member };
    Source source = Source::File;
    std::string name;        // for the messages and the json line: a path, "-" or "PACK:MEMBER"
    std::string path;        // the file read, or the pack of a member
    std::string rel;         // the outputs' name below -o, before the format's extension
    std::size_t member = 0;  // a member's place among its pack's entries
};

struct Walk {
    std::vector<Input> inputs;         // in order: arguments as given, folders sorted
    std::vector<std::string> errors;   // "NAME: reason": what will not be rendered
    std::vector<std::string> notices;  // "NAME: reason": what was left out on purpose
    std::vector<out::FileKey> read;    // the files the run reads (packs, files, stdin)
};

// Walks the arguments. A folder is walked in the order of its names (bytes), its hidden
// entries (a name beginning with '.') left out, links followed, a folder that leads back to
// one it is in left out (a notice), `skip` (the output folder) not walked when
// found in a folder; only regular files
// found in it are inputs (any other kind is an error). A .zip (in any letters) named or found
// is a pack: its regular members in the pack's order, hidden ones left out, a name that
// climbs out (an absolute name, a ".." part) refused. A file named directly may also be a
// FIFO or a character device, read as it comes.
Walk walk(const std::vector<std::string>& args, const out::FileKey* skip);

// Reads a file or standard input into buf (reused: its capacity stays). False with the
// reason in err: the system's message, or too_large().
bool read_input(const Input& in, std::vector<std::uint8_t>& buf, std::string& err);

// A pack read front to back: its members' bytes in the order of their places.
class PackReader {
  public:
    PackReader() = default;
    PackReader(const PackReader&) = delete;
    PackReader& operator=(const PackReader&) = delete;
    ~PackReader();

    // Reads the member at place `member` (after the last one read) of the pack at path.
    bool read(const std::string& path, std::size_t member, std::vector<std::uint8_t>& buf,
              std::string& err);

  private:
    void close();
    struct archive* ar_ = nullptr;
    std::string path_;
    std::size_t next_ = 0;  // the place of the entry the next header is
};

// The member's name as an output's name below -o: its parts joined by '/', '\' taken as a
// separator too, "." and empty parts dropped. False when it climbs out (absolute, or a ".."
// part); hidden when a part begins with '.'.
bool member_rel(const std::string& name, std::string& rel, bool& hidden);

}  // namespace sr
