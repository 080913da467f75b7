// Where an output's bytes go: a file that keeps the kernel's promises (out/outfile.h), a
// string in a test. The writers of every form put their bytes here as they make them, so
// that nothing builds a whole page in memory.
#pragma once
#include <cstddef>
#include <string>

namespace out {

class ByteSink {
  public:
    // Takes n bytes. False when the output failed or a stop came: the writer stops then,
    // and what was taken before is all the output holds.
    virtual bool put(const char* p, size_t n) = 0;
    bool put(const std::string& s) { return put(s.data(), s.size()); }

  protected:
    ~ByteSink() = default;
};

// Keeps the bytes in a string (tests, small outputs).
class StringSink final : public ByteSink {
  public:
    using ByteSink::put;
    bool put(const char* p, size_t n) override;
    std::string bytes;
};

}  // namespace out
