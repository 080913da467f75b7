// Helpers for tests: temporary directories, files, and running the built programs.
#pragma once
#include <string>
#include <vector>

namespace testutil {

// A fresh directory under $TMPDIR, removed with everything in it at the end of the scope.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);

struct RunResult {
    int exit_code = -1;  // -1 when the process did not exit normally
    int signal = 0;      // the signal that ended it, if any
    std::string out;     // standard output
    std::string err;     // standard error
};

struct RunOptions {
    std::string cwd;               // working directory (empty: the current one)
    std::vector<std::string> env;  // NAME=value added to the environment
    std::string stdin_data;        // fed to standard input (then closed)
    bool stdin_null = true;        // /dev/null when stdin_data is empty
    double timeout_seconds = 60;   // killed after this
};

// Runs a program with arguments; ULVERIN_DISPLAY=none is set unless env overrides it.
RunResult run(const std::string& program, const std::vector<std::string>& args,
              const RunOptions& options = {});

// Path of a built program in build/bin.
std::string bin(const std::string& name);
// Path of a file in the source tree.
std::string source_path(const std::string& rel);
// The shared corpus of real art and captures: ULV_CORPUS, else beside the source tree, else
// in the workplace's shared folder (where a clone elsewhere finds it); empty when none is.
std::string corpus_dir();

}  // namespace testutil
