// A disk that fills up: every count a write returns is what the file ends up holding, one
// byte at a time or in blocks, with the write-behind in between. A fake disk behind the
// host's system calls, and a real one (a small tmpfs) where one can be mounted.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <numeric>

#include "dos/kernel_fixture.h"
#include "pc/host/hostfile.h"

namespace {

std::string pattern(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; i++) s += char('a' + i % 23);
    return s;
}

// A disk of `capacity` bytes for the regular files written through the seam. Writes and
// reservations take room from it (a reservation all or nothing, as fallocate), a cut gives
// back what lies past it. Without `reserves` it cannot promise room at all.
struct SmallDisk : pc::host::HostCalls {
    long capacity = 0;
    bool reserves = true;
    int reservations = 0;
    std::map<ino_t, long> held;  // per file: bytes of the disk it holds, from its start

    long free_room() const {
        long used = 0;
        for (const auto& [ino, n] : held) used += n;
        return capacity - used;
    }
    static bool regular(int fd, ino_t& ino) {
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
        ino = st.st_ino;
        return true;
    }
    ssize_t write(int fd, const void* buf, size_t n) override {
        ino_t ino;
        if (!regular(fd, ino)) return HostCalls::write(fd, buf, n);
        const off_t pos = lseek(fd, 0, SEEK_CUR);
        long& h = held[ino];
        const long fits = h + free_room() - long(pos);
        if (fits <= 0) {
            errno = ENOSPC;
            return -1;
        }
        ssize_t w = HostCalls::write(fd, buf, std::min<size_t>(n, size_t(fits)));
        if (w > 0) h = std::max(h, long(pos + w));
        return w;
    }
    int reserve(int fd, off_t offset, off_t length) override {
        ino_t ino;
        if (!reserves || !regular(fd, ino)) {
            errno = EOPNOTSUPP;
            return -1;
        }
        reservations++;
        long& h = held[ino];
        if (long(offset + length) - h > free_room()) {
            errno = ENOSPC;
            return -1;
        }
        h = std::max(h, long(offset + length));
        return 0;
    }
    int truncate(int fd, off_t length) override {
        ino_t ino;
        int r = HostCalls::truncate(fd, length);
        if (r == 0 && regular(fd, ino)) held[ino] = long(length);
        return r;
    }
};

class FullDisk : public KernelTest {
  protected:
    void TearDown() override { pc::host::set_host_calls(nullptr); }

    // Writes pieces of `size` bytes until the disk has refused one whole, at most `limit`
    // of them; the counts returned.
    std::vector<u16> fill(const char* name, u16 size, size_t limit) {
        dos::Res c = dos::create(name, 0);
        EXPECT_FALSE(c.cf);
        const std::string text = pattern(size_t(size) * limit);
        std::vector<u16> counts;
        size_t at = 0;
        for (size_t i = 0; i < limit; i++) {
            dos::Res r = dos::write(c.ax, text.data() + at, size);
            EXPECT_FALSE(r.cf) << "a full disk is a short write, not an error";
            counts.push_back(r.ax);
            at += r.ax;
            if (r.ax == 0) break;
        }
        dos::close(c.ax);
        const std::string held = get(name);
        EXPECT_EQ(held.size(), at) << "the bytes counted";
        EXPECT_TRUE(held == text.substr(0, held.size())) << "in order";
        return counts;
    }
    static size_t sum(const std::vector<u16>& v) {
        return std::accumulate(v.begin(), v.end(), size_t(0));
    }

    SmallDisk disk;
};

TEST_F(FullDisk, EveryCountIsWhatTheFileHolds) {
    pc::host::set_host_calls(&disk);
    struct Case {
        long capacity;
        bool reserves;
        u16 size;
        size_t limit;
    };
    const Case cases[] = {
        {16384, true, 5000, 6},    {16384, true, 1, 24000},   {16384, true, 3000, 10},
        {16384, true, 8192, 4},    {16384, true, 9000, 3},    {16384, false, 5000, 6},
        {16384, false, 1, 24000},  {100000, true, 1, 120000}, {100000, true, 7000, 20},
        {100000, false, 333, 400}, {70000, true, 60000, 3},   {0, true, 1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("capacity " + std::to_string(c.capacity) + ", pieces of " +
                     std::to_string(c.size) + (c.reserves ? "" : ", no reservations"));
        disk.capacity = c.capacity;
        disk.reserves = c.reserves;
        disk.held.clear();
        ::unlink(host("OUT.TXT").c_str());
        const std::vector<u16> counts = fill("OUT.TXT", c.size, c.limit);
        EXPECT_EQ(host_size("OUT.TXT"), c.capacity) << "the disk is full";
        EXPECT_EQ(sum(counts), size_t(c.capacity));
        // Whole pieces, then one short one, then nothing.
        size_t short_at = 0;
        while (short_at < counts.size() && counts[short_at] == c.size) short_at++;
        for (size_t i = short_at + 1; i < counts.size(); i++) EXPECT_EQ(counts[i], 0) << i;
    }
}

TEST_F(FullDisk, FiveWritesOfFiveThousandOnSixteenKilobytes) {
    pc::host::set_host_calls(&disk);
    disk.capacity = 16384;
    EXPECT_EQ(fill("OUT.TXT", 5000, 6), (std::vector<u16>{5000, 5000, 5000, 1384, 0}));
}

TEST_F(FullDisk, RoomIsAskedForAStretchAheadNotForEachWrite) {
    pc::host::set_host_calls(&disk);
    disk.capacity = 1 << 30;
    const std::vector<u16> counts = fill("OUT.TXT", 1, 200000);
    EXPECT_EQ(sum(counts), 200000u);
    EXPECT_LE(disk.reservations, 200000 / 65536 + 2);
    EXPECT_EQ(disk.held.begin()->second, 200000) << "what was not written is given back";
}

// The host's side of a promise: room allocated from where the next write goes, given back
// at the close; nothing to promise on a pipe.
struct RecordedReserve : pc::host::HostCalls {
    std::vector<std::pair<off_t, off_t>> asked;
    int cuts = 0;
    int truncate(int fd, off_t length) override {
        cuts++;
        return HostCalls::truncate(fd, length);
    }
    int reserve(int fd, off_t offset, off_t length) override {
        asked.push_back({offset, length});
        return HostCalls::reserve(fd, offset, length);
    }
};

TEST(HostReserve, RoomFromTheNextWriteBackAtTheClose) {
    testutil::TempDir tmp;
    RecordedReserve calls;
    pc::host::set_host_calls(&calls);
    pc::dos::HostFs& fs = pc::host::host_files();
    pc::dos::OpenHow how;
    how.write = how.create = true;
    pc::dos::HostFile f;
    ASSERT_EQ(fs.open(f, tmp.file("f"), how), 0);
    EXPECT_EQ(fs.write(f, reinterpret_cast<const u8*>("abc"), 3).done, 3u);
    ASSERT_EQ(fs.reserve(f, 65536), 0);
    struct stat st;
    ASSERT_EQ(stat(tmp.file("f").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 3) << "the size stays";
    EXPECT_GE(st.st_blocks * 512, 65536);
    EXPECT_EQ(fs.close(f), 0);
    ASSERT_EQ(stat(tmp.file("f").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 3);
    EXPECT_LT(st.st_blocks * 512, 65536) << "what was not written went back";

    EXPECT_EQ(calls.cuts, 1);
    // A descriptor that appends: the room lies at the end, wherever its position is, and
    // stays, as others may be appending too.
    int fd = ::open(tmp.file("f").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
    ASSERT_TRUE(fs.adopt(f, fd));
    EXPECT_EQ(fs.reserve(f, 8192), 0);
    fs.close(f);
    ::close(fd);
    EXPECT_EQ(calls.cuts, 1);
    // A pipe has no room to promise.
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    ASSERT_TRUE(fs.adopt(f, p[1]));
    EXPECT_EQ(fs.reserve(f, 8192), EOPNOTSUPP);
    ::close(p[0]);
    ::close(p[1]);
    pc::host::set_host_calls(nullptr);
    EXPECT_EQ(calls.asked, (std::vector<std::pair<off_t, off_t>>{{3, 65536}, {3, 8192}}));
}

// A real disk of 16 KiB: a tmpfs mounted for the test (as root).
class Tmpfs : public FullDisk {
  protected:
    std::string root() override {
        mount_point = tmp.path() + "/disk";
        ::mkdir(mount_point.c_str(), 0777);
        if (::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=16k") == 0)
            mounted = true;
        else
            why = std::strerror(errno);
        return mount_point;
    }
    void TearDown() override {
        pc::init();  // closes what is open
        if (mounted) ::umount(mount_point.c_str());
        FullDisk::TearDown();
    }
    std::string mount_point, why;
    bool mounted = false;
};

TEST_F(Tmpfs, EveryCountIsWhatTheFileHolds) {
    if (!mounted) GTEST_SKIP() << "no tmpfs could be mounted here (" << why << ")";
    struct Case {
        u16 size;
        size_t limit;
    };
    for (const Case& c : {Case{5000, 6}, Case{1, 24000}, Case{3000, 10}, Case{9000, 3}}) {
        SCOPED_TRACE("pieces of " + std::to_string(c.size));
        ::unlink(host("OUT.TXT").c_str());
        const std::vector<u16> counts = fill("OUT.TXT", c.size, c.limit);
        EXPECT_EQ(off_t(sum(counts)), host_size("OUT.TXT"));
        EXPECT_GT(sum(counts), 0u);
    }
    ::unlink(host("OUT.TXT").c_str());
    EXPECT_EQ(fill("OUT.TXT", 5000, 6), (std::vector<u16>{5000, 5000, 5000, 1384, 0}));
}

}  // namespace
