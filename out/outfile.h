// An output file that keeps the promises the kernel's files keep. Every output (picture,
// text form, snapshot, transcript, recording) is written through one.
//   - A regular file (new or existing) is written to a temporary file in its folder and
//     renamed over the name when complete, so that a failed or abandoned output leaves the
//     old file as it was. A symbolic link is followed: the file it names is replaced and the
//     link stays a link. A replaced file keeps its permissions (and its owner where the
//     system lets us); another hard link to it keeps the old content, as the rename makes a
//     new file. The commit does not sync the disk (nor does the filter's own output): after
//     a system crash the new file may be short; a failed run never leaves one.
//   - A FIFO or a character device is opened and written without blocking, in short waits
//     that watch for a stop, so that no reader, or a reader that stalls, never hangs the run.
//   - A stop (the check below) ends a write: what went out before it is all the output holds,
//     and the output says it was cut short.
// Bytes are buffered; memory stays the buffer's whatever the output's length.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include "out/sink.h"

namespace out {

// How the outputs see a stop (Ctrl-C, Ctrl-Break, SIGTERM, SIGHUP): the program installs a
// check that is true once one came. None installed: never stopped.
void set_stop_check(bool (*stopped)());
bool stop_requested();

// A file as the system knows it: two names of one file have the same key.
struct FileKey {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FileKey&) const = default;
};
// The key of the file a name leads to (links followed); false when there is none.
bool file_key(const std::string& path, FileKey& key);

// Before anything is written: each output may be written, and none is the same file as
// another output or as a file the run reads or writes otherwise (others). Empty when all is
// well, else the message for the first that is refused ("NAME: reason", no line end):
//   "NAME: is the same file as OTHER"  the same device and inode, links followed (for a new
//                                      name: the same folder and name)
//   "NAME: Permission denied"          a file without write permission (the kernel's rule,
//                                      also for root), or one the user may not write
//   "NAME: Is a directory"
//   "NAME: is not a file, a FIFO or a character device"  a socket, a block device
// A folder that is missing or cannot take the file is not refused here: the output fails
// when it is opened, with its reason, and the run goes on.
// A FIFO or a character device may be an output; a character device (/dev/null, a terminal)
// is never refused as the same file, a FIFO is when another name leads to it.
std::string check_outputs(const std::vector<std::string>& outputs,
                          const std::vector<std::string>& others);

class OutputFile final : public ByteSink {
  public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // An output neither committed nor abandoned is abandoned.
    ~OutputFile();

    // Opens the output named path. False with the message in err ("NAME: reason"). A FIFO
    // without a reader is waited for; a stop ends the wait: false, cut_short(), and
    // "NAME: stopped while waiting for a reader".
    bool open(const std::string& path, std::string& err);
    using ByteSink::put;
    // Takes the bytes; false once the output failed or a stop came. A stop is looked for
    // when bytes go out (the buffer is full, or at the commit), not at each put.
    bool put(const char* p, size_t n) override;
    // Everything put reaches the file and the file takes its name. After a stop the prefix
    // that went out before it is committed, and what was still buffered is dropped (to a
    // FIFO whose reader stalled: what it took). False with the
    // message in err when the output failed ("NAME: No space left on device"); the old file
    // stays then.
    bool commit(std::string& err);
    // The output is dropped: a temporary file is removed and the old file stays.
    void abandon();

    bool is_open() const { return fd_ >= 0; }
    // A stop cut the output short.
    bool cut_short() const { return cut_short_; }
    // Bytes put so far.
    unsigned long long size() const { return size_; }
    const std::string& path() const { return path_; }

  private:
    bool flush();
    bool write_out(const char* p, size_t n);

    std::string path_;    // as named
    std::string target_;  // the file that takes the output (links followed)
    std::string temp_;    // the temporary file in the target's folder, or empty
    int fd_ = -1;
    bool failed_ = false;
    bool cut_short_ = false;
    int error_ = 0;  // errno of the failure
    unsigned long long size_ = 0;
    std::vector<char> buf_;
};

}  // namespace out
