/*
 * Passes screens to a Recording and departing rows to a Transcript while a run goes on, then
 * writes the outputs in finish(). The state flags gate everything: start() works once, hold()
 * freezes the closing screen and shuts out later frames and rows, and finish() works once after a
 * start. Failures on the way are kept, not reported, until finish() gathers them as lines of text.
 * The picture options are fetched once and shared by the outputs.
 */
#include "out/session.h"

#include <cstdio>

#include "out/outfile.h"
#include "out/snapshot.h"

namespace out {

namespace {

std::string plural(size_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// Whole mebibytes are shortened, the rest stay exact: 67108864 gives "64 MiB", 1572864 gives
// "1572864 bytes", and zero gives "0 bytes".
std::string size_text(std::uint64_t bytes) {
    if (bytes && bytes % (std::uint64_t(1) << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

std::string cut_short(const std::string& what, const std::string& path) {
    return what + " " + path + ": cut short by a stop; it holds what was written before it";
}

// The end of an output written: committed, or abandoned when the writer failed on its own
// (not for a failed or stopped file, whose prefix is the file's to keep). What there is to
// say goes to said.
void end_output(OutputFile& file, bool ok, const std::string& why, const std::string& what,
                std::vector<std::string>& said) {
    // A false ok with an empty why means the sink itself refused the bytes, so the branch for
    // commit() is taken and err supplies the reason.
    std::string err;
    if (!ok && !file.cut_short() && !why.empty()) {
        file.abandon();
        said.push_back(what + " " + file.path() + ": " + why);
    } else if (!file.commit(err)) {
        said.push_back(what + " " + err);
    } else if (file.cut_short()) {
        said.push_back(cut_short(what, file.path()));
    }
}

}  // namespace

// Defined here, not in the header, because destroying the unique_ptr to OutputFile needs the
// complete type, which the header only declares.
Session::Session() = default;
Session::~Session() = default;

const PictureOptions& Session::options() {
    if (!have_options_) {
        // An empty std::function throws when called, so without a callback the default options
        // stand. The answer is kept: a later change in what the callback would return has no
        // effect.
        if (picture_) options_ = picture_();
        have_options_ = true;
    }
    return options_;
}

void Session::start(const SessionFiles& files, const SessionLimits& limits, std::uint64_t t,
                    std::function<PictureOptions()> picture) {
    if (started_) return;
    started_ = true;
    files_ = files;
    picture_ = std::move(picture);
    // The first frame is therefore due one refresh after the start, not at once.
    last_frame_ = t;
    const TranscriptFormat tf = transcript_format(files.transcript);
    if (!files.transcript.empty() && tf != TranscriptFormat::Unknown) {
        // The file object is kept even when opening fails: a transcript_file_ without a
        // transcript_ is how finish() knows to report transcript_error_.
        transcript_file_ = std::make_unique<OutputFile>();
        if (transcript_file_->open(files.transcript, transcript_error_))
            transcript_ = std::make_unique<Transcript>(tf, *transcript_file_, limits.transcript);
    }
    if (!files.record.empty()) {
        recording_ = std::make_unique<Recording>(files.record, limits.record);
        // The result can be dropped because a failure stays in error(), which recording() and
        // finish() both check.
        recording_->open(t);
    }
}

bool Session::recording() const {
    // A full recording takes no more frames here, yet finish() still calls its finish(), which
    // adds the final screen.
    return recording_ && !held_ && !finished_ && recording_->error().empty() && !recording_->full();
}

bool Session::transcribing() const {
    return transcript_ && !held_ && !finished_;
}

bool Session::frame_due(std::uint64_t t) const {
    // RECORD_FRAME_US is 16666 after integer division, so with the last frame at 0 the next is due
    // at 16666, not at 16665.
    return recording() && t - last_frame_ >= RECORD_FRAME_US;
}

void Session::frame(const Cells& screen, std::uint64_t t) {
    if (!recording()) return;
    if (!recording_->has_options()) recording_->set_options(options());
    // Set for each screen handed over, even one that looks the same and makes no frame; a flush()
    // also passes here and so puts off the next due time.
    last_frame_ = t;
    recording_->screen(screen, t);
}

void Session::row_left(const u8* cells, int cols, const RowPlace& place) {
    if (transcribing()) transcript_->row_left(cells, cols, place);
}

void Session::page_ended(const RowPlace& place) {
    if (transcribing()) transcript_->page_ended(place);
}

void Session::hold(const Cells& screen) {
    // The first hold wins; a second one leaves final_ as it is.
    if (held_ || finished_) return;
    final_ = screen;
    held_ = true;
}

std::vector<std::string> Session::finish(const Cells& now, std::uint64_t t) {
    std::vector<std::string> said;
    if (finished_ || !started_) return said;
    const Cells screen = held_ ? final_ : now;
    // From here recording() and transcribing() are false, and a second finish() returns an empty
    // list.
    finished_ = true;

    if (!files_.snapshot.empty()) {
        const std::string& path = files_.snapshot;
        const SnapshotFormat f = snapshot_format(path);
        OutputFile file;
        std::string err;
        // Checked before open(), so a name with an unknown extension opens no output.
        if (f == SnapshotFormat::Unknown) {
            said.push_back("snapshot " + path +
                           ": unknown format (use .bin, .txt, .ans, .html or .png)");
        } else if (!file.open(path, err)) {
            said.push_back("snapshot " + err);
        } else {
            std::string why;
            // The picture shows the screen the outputs end with; the other forms the cells
            // as the program left them.
            const bool ok =
                write_snapshot(file, f, f == SnapshotFormat::Png ? screen : now, options(), why);
            end_output(file, ok, why, "snapshot", said);
        }
    }

    if (transcript_file_) {
        const std::string& path = files_.transcript;
        if (!transcript_) {
            said.push_back("transcript " + transcript_error_);
        } else {
            std::string why;
            const bool ok = transcript_->finish(screen, options(), why);
            const Transcript& tr = *transcript_;
            if (tr.left_out()) {
                const TranscriptLimits& l = tr.limits();
                said.push_back("transcript " + path + ": " + plural(tr.left_out(), "row") +
                               " left out; a transcript holds at most " +
                               std::to_string(l.page_rows) + " rows a page, " +
                               std::to_string(l.pages) + " pages and " + std::to_string(l.rows) +
                               " rows in all");
            }
            if (tr.cut())
                said.push_back("transcript " + path + ": " + plural(tr.cut(), "row") +
                               " at the foot of the page left out; the picture holds at most " +
                               std::to_string(tr.drawn()) + " rows of this screen");
            end_output(*transcript_file_, ok, why, "transcript", said);
        }
    }

    if (recording_) {
        Recording& r = *recording_;
        // No frame may have been taken during the run, and the final screen still has to be drawn
        // with the caller's options.
        if (!r.has_options()) r.set_options(options());
        // An earlier error skips r.finish(), and its text is what gets reported below.
        const bool ok = r.error().empty() && r.finish(screen, t);
        if (ok && r.full()) {
            char at[32];
            // Microseconds to seconds: 12345678 prints as 12.35. Even the largest 64-bit time
            // needs only 17 characters, well within the buffer.
            std::snprintf(at, sizeof at, "%.2f", double(r.full_at_us()) / 1e6);
            said.push_back("recording " + r.path() + ": the size limit of " +
                           size_text(r.limits().bytes) + " was reached at " + at +
                           " s; the frames after it are left out and the last frame shows the "
                           "final screen");
        }
        if (ok && r.cut_short()) said.push_back(cut_short("recording", r.path()));
        if (!ok) said.push_back("recording " + r.error());
    }
    return said;
}

}  // namespace out
