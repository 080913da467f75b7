/*
 * Turns the walked inputs into rendered files, or into one ordered stream on standard output, with
 * the work spread over threads. The run makes the output folder, walks the inputs and settles the
 * output names before a thread starts; clashing inputs are dropped there. Workers then take tasks
 * by index, read the input, render it and report. Two locks are in play: the run's m guards the
 * task counter, the pack reader and the ordered emission, and the reporter's own m_ guards the
 * terminal. The reporter's lock may be taken while m is held, never the other way round.
 */
#include "seqrender/jobs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "seqrender/inputs.h"

namespace sr {

namespace {

using Clock = std::chrono::steady_clock;

// Every line on standard error, and the progress line under them on a terminal: a message
// erases the line, is written, and the line is drawn again; the line is redrawn in place
// (CR) ten times a second and erased at the end.
class Reporter {
  public:
    Reporter(const Console& c, bool quiet) : c_(c), quiet_(quiet) {}
    ~Reporter() { finish(); }

    void error(const std::string& msg) { say(msg); }
    void notice(const std::string& msg) {
        if (!quiet_) say(msg);
    }

    // Without a terminal, with quiet or with no files, shown_ stays false, so no thread starts and
    // messages are printed without the erasing codes.
    void start(std::size_t total) {
        total_ = total;
        if (quiet_ || !c_.err_is_tty || total == 0) return;
        t0_ = Clock::now();
        std::lock_guard<std::mutex> g(m_);
        shown_ = true;
        draw();
        ticker_ = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_);
            while (!ending_) {
                // The wait gives up m_, so messages get through between redraws. An early wake-up
                // does no harm: it only draws sooner, and ending_ is tested again before drawing.
                tick_.wait_for(lock, std::chrono::milliseconds(100));
                if (!ending_) draw();
            }
        });
    }
    void done_one() { done_.fetch_add(1, std::memory_order_relaxed); }

    // May be called more than once: the destructor calls it again after run has, and shown_ is
    // false by then. It also covers the early returns of run, where a thread still joinable would
    // end the program.
    void finish() {
        {
            // This lock must be released before the join, since the ticker needs m_ to wake, see
            // ending_ and leave.
            std::lock_guard<std::mutex> g(m_);
            if (!shown_) return;
            ending_ = true;
        }
        tick_.notify_all();
        if (ticker_.joinable()) ticker_.join();
        std::lock_guard<std::mutex> g(m_);
        put("\r\x1b[K");
        shown_ = false;
    }

  private:
    // Writes the whole string, going on after a short write or an interrupted one. On another
    // error the rest of the message is dropped and the run continues.
    void put(const std::string& s) {
        size_t off = 0;
        while (off < s.size()) {
            const ssize_t r = ::write(c_.err_fd, s.data() + off, s.size() - off);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return;
            off += static_cast<size_t>(r);
        }
    }
    void say(const std::string& msg) {
        std::lock_guard<std::mutex> g(m_);
        put((shown_ ? "\r\x1b[Kseqrender: " : "seqrender: ") + msg + "\n");
        if (shown_) draw();
    }
    // With m_ held.
    void draw() {
        const double s = std::chrono::duration<double>(Clock::now() - t0_).count();
        put("\r" + progress_line(done_.load(std::memory_order_relaxed), total_, s, c_.cols) +
            "\x1b[K");
    }

    const Console& c_;
    const bool quiet_;
    std::mutex m_;
    std::condition_variable tick_;
    std::thread ticker_;
    bool shown_ = false, ending_ = false;
    std::size_t total_ = 0;
    // Atomic because workers count here without taking m_. Relaxed order is enough, as the number
    // guards no other data.
    std::atomic<std::size_t> done_{0};
    Clock::time_point t0_;
};

std::string join(const std::string& dir, const std::string& rel) {
    if (dir == ".") return rel;
    return dir.back() == '/' ? dir + rel : dir + "/" + rel;
}

// "a/b/x.png" gives "a/b"; "x.png" and "/x.png" both give an empty string, which make_folders
// accepts as nothing to make.
std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Rounds to the nearest second, and shows hours only when there are some: 3725.6 becomes 3726 and
// prints as 1:02:06, while 18.2 prints as 0:18.
std::string clock_text(double seconds) {
    const long s = static_cast<long>(seconds + 0.5);
    char b[32];
    if (s >= 3600)
        std::snprintf(b, sizeof b, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(b, sizeof b, "%ld:%02ld", s / 60, s % 60);
    return b;
}

// Orders files by device, then inode, so a file is recognised whatever path led to it. The sort
// and the binary search in run must both use this order.
struct KeyLess {
    bool operator()(const out::FileKey& a, const out::FileKey& b) const {
        return a.dev != b.dev ? a.dev < b.dev : a.ino < b.ino;
    }
};

// One file to render: its input and the files it writes (none for -o -).
struct Task {
    const Input* in = nullptr;
    std::vector<std::string> paths;
    // -o -: what it wrote, until its turn on standard output comes.
    out::StringSink sink;
    // Set under the run's m, and only for -o -, where emit reads them.
    bool finished = false, ok = false;
};

}  // namespace

std::string progress_line(std::size_t done, std::size_t total, double seconds, int cols) {
    std::string s = "seqrender: " + std::to_string(done) + "/" + std::to_string(total) + " files";
    // Needing one finished file also keeps the rate above zero for the division below. With 120 of
    // 10000 done in 10 seconds the rate is 12, and 9880 / 12 is 823 seconds, shown as 13:43 left.
    if (seconds >= 0.5 && done > 0) {
        const double rate = static_cast<double>(done) / seconds;
        char b[32];
        std::snprintf(b, sizeof b, rate >= 10 ? "%.0f" : "%.1f", rate);
        s += std::string(", ") + b + " a second, " +
             clock_text(static_cast<double>(total - done) / rate) + " left";
    }
    // The last column stays free so that the terminal does not wrap: a carriage return goes back
    // only to the start of the current row. The text is ASCII, so bytes count as columns.
    if (cols > 1 && s.size() > static_cast<size_t>(cols - 1)) s.resize(cols - 1);
    return s;
}

bool make_folders(const std::string& dir, std::string& err) {
    struct stat st;
    if (dir.empty() || stat(dir.c_str(), &st) == 0) {
        if (dir.empty() || S_ISDIR(st.st_mode)) return true;
        err = std::strerror(ENOTDIR);
        return false;
    }
    if (errno != ENOENT) {
        err = std::strerror(errno);
        return false;
    }
    const std::string parent = folder_of(dir);
    // Parents come first: for "a/b/c" with only "a" present, the calls go down to "a", which
    // exists, then make "a/b" and then "a/b/c". With a trailing slash the parent is the folder
    // itself, so the mkdir below meets EEXIST and still succeeds.
    if (!parent.empty() && !make_folders(parent, err)) return false;
    if (mkdir(dir.c_str(), 0777) != 0) {
        // Another job may have made it meanwhile.
        if (errno == EEXIST && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
        err = std::strerror(errno);
        return false;
    }
    return true;
}

int run(const Args& args, const Renderer& renderer, const Console& console) {
    Reporter rep(console, args.quiet);
    const bool to_stdout = args.out_dir == "-";
    out::FileKey out_key;
    bool have_out_key = false;
    if (!to_stdout) {
        std::string err;
        if (!make_folders(args.out_dir, err)) {
            rep.error(args.out_dir + ": " + err);
            return 1;
        }
        // The folder must exist before its key can be taken, hence the order: make it, take the
        // key, then walk.
        have_out_key = out::file_key(args.out_dir, out_key);
    }

    const Walk w = walk(args.inputs, have_out_key ? &out_key : nullptr);
    std::size_t failed = w.errors.size();
    for (const std::string& e : w.errors) rep.error(e);
    for (const std::string& n : w.notices) rep.notice(n);

    // Each input's outputs: never one of another input, never a file the run reads.
    std::vector<out::FileKey> read = w.read;
    std::sort(read.begin(), read.end(), KeyLess());
    std::vector<Task> tasks;
    tasks.reserve(w.inputs.size());
    std::unordered_map<std::string, const Input*> owner;
    for (const Input& in : w.inputs) {
        Task t;
        t.in = &in;
        if (!to_stdout) {
            // The first input with a given relative name keeps it; a later one is counted as
            // failed and gets no task.
            const auto [it, fresh] = owner.emplace(in.rel, &in);
            const std::string base = join(args.out_dir, in.rel) + ".";
            if (!fresh) {
                rep.error(in.name + ": not rendered: " + base + format_name(args.formats[0]) +
                          " is already the output of " + it->second->name);
                failed++;
                continue;
            }
            std::string refused;
            for (Format f : args.formats) {
                t.paths.push_back(base + format_name(f));
                out::FileKey k;
                // Only an output that already exists can match. Its device and inode are compared,
                // not its name, so a hard link to an input is refused too.
                if (refused.empty() && out::file_key(t.paths.back(), k) &&
                    std::binary_search(read.begin(), read.end(), k, KeyLess()))
                    refused = t.paths.back();
            }
            if (!refused.empty()) {
                rep.error(in.name + ": not rendered: its output " + refused +
                          " is a file this run reads");
                failed++;
                continue;
            }
        }
        tasks.push_back(std::move(t));
    }
    if (tasks.empty() && failed == 0) rep.notice("no file to render");

    std::mutex m;
    std::condition_variable turn;
    std::size_t next = 0, emitted = 0;
    std::atomic<std::size_t> failures{0};
    bool stdout_failed = false;
    PackReader pack;
    // The machine's cores are asked for only when there are files to share out.
    std::size_t threads = 1;
    if (tasks.size() > 1) {
        // hardware_concurrency may return 0 when the number is unknown, hence the floor of 1.
        const std::size_t jobs = args.jobs > 0 ? static_cast<std::size_t>(args.jobs)
                                               : std::max(1u, std::thread::hardware_concurrency());
        threads = std::min(jobs, tasks.size());
    }
    // -o -: how far the jobs may run ahead of standard output, which takes them in order.
    const std::size_t window = 4 * threads;

    // With m held: the finished tasks at the front go to standard output.
    auto emit = [&] {
        // Failed tasks, and those after a failed write, advance emitted as well; otherwise the
        // window would stop moving and the jobs would wait for ever. A task finished out of order
        // stays until the ones before it are done.
        while (emitted < tasks.size() && tasks[emitted].finished) {
            Task& t = tasks[emitted];
            if (t.ok && !stdout_failed && !console.stdout_sink->put(t.sink.bytes)) {
                stdout_failed = true;
                rep.error("standard output: cannot be written");
            }
            // Swapping with an empty string gives the memory back, where clear() could keep the
            // capacity for the rest of the run.
            std::string().swap(t.sink.bytes);
            emitted++;
        }
        turn.notify_all();
    };

    auto work = [&] {
        std::vector<std::uint8_t> buf;
        // Each thread has its own, so a row of files in one folder costs one check. It starts
        // empty, which matches both -o - and outputs without a folder part.
        std::string made;  // the last folder made for an output
        for (;;) {
            std::unique_lock<std::mutex> lock(m);
            if (to_stdout)
                turn.wait(lock, [&] {
                    return next >= tasks.size() || next < emitted + window || out::stop_requested();
                });
            if (next >= tasks.size() || out::stop_requested()) return;
            // Taken under m, so each task goes to one worker. The vector no longer changes size,
            // and the reference below stays valid without the lock.
            const std::size_t i = next++;
            Task& t = tasks[i];
            std::string err;
            bool ok;
            // A pack is read front to back: its members are read in turn.
            if (t.in->source == Input::Source::Member) {
                // m stays held during this read because all the threads share one PackReader.
                // Other inputs are read after the unlock, so those reads can overlap.
                ok = pack.read(t.in->path, t.in->member, buf, err);
                lock.unlock();
            } else {
                lock.unlock();
                ok = read_input(*t.in, buf, err);
            }
            RenderJob job;
            if (ok) {
                job.name = t.in->name;
                // A view into buf, which this thread fills again for its next task; the bytes hold
                // only for the renderer call below.
                job.bytes = std::span<const std::uint8_t>(buf.data(), buf.size());
                job.read = args.read;
                job.baud = args.baud;
                for (size_t k = 0; k < args.formats.size(); k++) {
                    Output o;
                    o.format = args.formats[k];
                    if (to_stdout)
                        o.sink = &t.sink;
                    else
                        o.path = t.paths[k];
                    job.outputs.push_back(std::move(o));
                }
                // One folder is enough to check: a task's paths differ only in the format's
                // ending.
                const std::string dir = to_stdout ? "" : folder_of(t.paths[0]);
                if (dir != made) {
                    ok = make_folders(dir, err);
                    if (ok) made = dir;
                }
            }
            if (ok) {
                const RenderResult r = renderer(job);
                ok = r.ok;
                if (!ok) err = r.error.empty() ? "not rendered" : r.error;
            }
            if (!ok) {
                rep.error(t.in->name + ": " + err);
                failures.fetch_add(1, std::memory_order_relaxed);
            }
            rep.done_one();
            if (to_stdout) {
                // Locked again so that finished, ok and the emission are one step for the other
                // workers; the lock ends with this turn of the loop.
                lock.lock();
                t.finished = true;
                t.ok = ok;
                emit();
            }
        }
    };

    rep.start(tasks.size());
    if (threads == 1) {
        work();
    } else {
        std::vector<std::thread> pool;
        for (std::size_t k = 0; k < threads; k++) pool.emplace_back(work);
        for (std::thread& th : pool) th.join();
    }
    rep.finish();
    failed += failures.load();
    // True only after a requested stop. Tasks already taken were run to their end, so the
    // difference is exactly the ones never begun.
    if (next < tasks.size()) {
        rep.error("stopped: " + std::to_string(tasks.size() - next) + " files not rendered");
        failed += tasks.size() - next;
    }
    // Left out for a single input, whose own error line has said it already. Walk errors count in
    // both numbers, as they have no entry among the tasks.
    if (failed > 0 && w.inputs.size() + w.errors.size() > 1)
        rep.notice(std::to_string(failed) + " of " +
                   std::to_string(w.inputs.size() + w.errors.size()) + " files not rendered");
    return failed > 0 || stdout_failed ? 1 : 0;
}

}  // namespace sr
