// Helpers of the compiler's tests: running the normaliser and line compiler on text in
// memory, reading the records back, and catching what the compiler writes to standard
// output.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc/dos.h"
#include "vrk/vrk.h"

namespace vrktest {

struct Record {
    u16 code;
    std::string text;
    bool operator==(const Record&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Record& r) {
    char code[8];
    std::snprintf(code, sizeof code, "%04Xh", r.code);
    return os << "{" << code << ", \"" << r.text << "\"}";
}

// The records from the start of RECORDBUF to RECORDPTR; fails the test when a length byte
// runs past RECORDPTR.
inline std::vector<Record> records() {
    std::vector<Record> out;
    const u8* p = RECORDBUF;
    while (p < RECORDPTR) {
        if (RECORDPTR - p < 3 || RECORDPTR - p < 3 + p[2]) {
            ADD_FAILURE() << "record at " << (p - RECORDBUF) << " runs past RECORDPTR";
            break;
        }
        out.push_back(
            {u16(p[0] | p[1] << 8), std::string(reinterpret_cast<const char*>(p + 3), p[2])});
        p += 3 + p[2];
    }
    return out;
}

// Standard output (descriptor 1) goes to a temporary file until take().
class CaptureStdout {
  public:
    CaptureStdout() {
        std::fflush(stdout);
        char name[] = "/tmp/vrkoutXXXXXX";
        fd_ = mkstemp(name);
        unlink(name);
        saved_ = dup(1);
        dup2(fd_, 1);
    }
    ~CaptureStdout() { restore(); }
    std::string take() {
        pc::dos::flush_all();
        restore();
        std::string s;
        lseek(fd_, 0, SEEK_SET);
        char buf[4096];
        ssize_t n;
        while ((n = read(fd_, buf, sizeof buf)) > 0) s.append(buf, size_t(n));
        return s;
    }

  private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
        saved_ = -1;
    }
    int fd_ = -1;
    int saved_ = -1;
};

// Puts text into SOURCEBUF as READSOURCE would.
inline void load_source(const std::string& text) {
    for (char& c : SOURCEBUF) c = 0;
    const size_t n = text.size() < SOURCEMAX ? text.size() : SOURCEMAX;
    for (size_t i = 0; i < n; i++) SOURCEBUF[i] = text[i];
    SOURCELEN = u16(n);
}

// The normalised text, without the two zero bytes that end it.
inline std::string normalised() {
    return std::string(SOURCEBUF, size_t(SOURCEEND - SOURCEBUF) - 2);
}

}  // namespace vrktest
