// A tree of folders and files in memory behind both of the kernel's seams: the drive (names,
// listings, changes of the tree) and the host files (contents). A test builds the tree,
// installs it, runs the kernel on it and looks at the tree afterwards. It has no links, no
// devices and no pipes; every file is a regular one.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pc/dos/drive.h"
#include "pc/dos/hostfs.h"

namespace testutil {

class MemoryDrive : public pc::dos::Drive, public pc::dos::HostFs {
  public:
    MemoryDrive();
    virtual ~MemoryDrive() = default;

    // Installs the tree behind both seams; uninstall() puts the host's back.
    void install();
    static void uninstall();

    // Building and reading the tree; the folders on the way are made as needed.
    void folder(const std::string& path);
    void file(const std::string& path, const std::string& bytes, bool writable = true);
    void set_stamp(const std::string& path, const pc::dos::Stamp& stamp);
    bool exists(const std::string& path) const;
    bool is_folder(const std::string& path) const;
    std::string contents(const std::string& path) const;
    // The names in a folder, in byte order.
    std::vector<std::string> names(const std::string& folder) const;
    // The time new files get.
    pc::dos::Stamp now{2024, 6, 1, 10, 20, 30};

    // The drive.
    int stat(const std::string& path, pc::dos::Entry& e) override;
    int lstat(const std::string& path, pc::dos::Entry& e) override;
    int list(const std::string& folder, std::vector<std::string>& names) override;
    int make_folder(const std::string& path) override;
    int remove_folder(const std::string& path) override;
    int remove(const std::string& path) override;
    int rename(const std::string& from, const std::string& to) override;
    std::string real_path(const std::string& path) override;
    std::string current_folder() override { return "/"; }

    // The host files.
    int open(pc::dos::HostFile& f, const std::string& path, const pc::dos::OpenHow& how) override;
    bool adopt(pc::dos::HostFile&, int) override { return false; }
    pc::dos::HostIo read(pc::dos::HostFile& f, u8* p, u32 n) override;
    pc::dos::HostIo write(pc::dos::HostFile& f, const u8* p, u32 n) override;
    int close(pc::dos::HostFile& f) override;
    std::int64_t seek(pc::dos::HostFile& f, std::int64_t offset, int whence) override;
    int truncate_here(pc::dos::HostFile& f) override;
    int reserve(pc::dos::HostFile&, u32) override { return 0; }
    int set_dos_attr(const std::string& path, u8 bits) override;
    int get_dos_attr(const std::string& path, u8& bits) override;

  private:
    struct Node {
        bool folder = false;
        bool writable = true;
        std::string data;
        pc::dos::Stamp stamp;
        std::uint64_t ino = 0;
        int bits = -1;  // the hidden and system bits, -1 for none kept
    };
    using NodeRef = std::shared_ptr<Node>;
    struct Open {
        NodeRef node;
        std::uint64_t pos = 0;
    };
    NodeRef find(const std::string& path) const;
    NodeRef add(const std::string& path, bool folder);

    std::map<std::string, NodeRef> tree_;  // normal absolute path: entry
    std::map<int, Open> open_;             // open files: their position
    int next_fd_ = 1000;
    std::uint64_t next_ino_ = 1;
};

// The absolute form of a path: no ".", "..", empty component or trailing '/'.
std::string normal_path(const std::string& path);

}  // namespace testutil
