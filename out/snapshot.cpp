/*
 * Picks a format from the file name and writes one screen in it. Raw cells go straight to the sink
 * and the picture to the PNG writer, while the three text forms share one path through FormWriter,
 * with the screen as a single block.
 */
#include "out/snapshot.h"

#include <vector>

#include "out/textform.h"

namespace out {

namespace {

constexpr HtmlPage HTML_PAGE = {"Screen", "screen", "display: inline-block; background: #000000;"};

}  // namespace

SnapshotFormat snapshot_format(const std::string& path) {
    // No case is folded here: matching .PNG relies on form_extension() returning lower case.
    const std::string ext = form_extension(path);
    if (ext == "bin") return SnapshotFormat::Bin;
    if (ext == "txt") return SnapshotFormat::Txt;
    if (ext == "ans") return SnapshotFormat::Ans;
    if (ext == "html" || ext == "htm") return SnapshotFormat::Html;
    if (ext == "png") return SnapshotFormat::Png;
    return SnapshotFormat::Unknown;
}

bool write_snapshot(ByteSink& sink, SnapshotFormat format, const Cells& screen,
                    const PictureOptions& options, std::string& err) {
    switch (format) {
        case SnapshotFormat::Bin:
            // When the sink refuses, err stays untouched; Session's end_output() relies on an
            // empty reason to tell this from a drawing failure.
            return sink.put(reinterpret_cast<const char*>(screen.bytes.data()),
                            screen.bytes.size());
        case SnapshotFormat::Png:
            return write_cells_png(sink, screen, options, err);
        case SnapshotFormat::Unknown:
            err = "unknown format (use .bin, .txt, .ans, .html or .png)";
            return false;
        case SnapshotFormat::Txt:
        case SnapshotFormat::Ans:
        case SnapshotFormat::Html:
            break;
    }
    const TextForm form = format == SnapshotFormat::Txt   ? TextForm::Txt
                          : format == SnapshotFormat::Ans ? TextForm::Ans
                                                          : TextForm::Html;
    // The screen as one block of rows, every cell of each row.
    std::vector<Row> rows;
    // The rows are collected first because begin() is given the whole set before any row is
    // written.
    for (int r = 0; r < screen.rows; r++) rows.push_back(row_of(screen, r));
    FormWriter w(form, sink, HTML_PAGE);
    w.begin(rows.data(), rows.size());
    w.block_begin();
    for (const Row& row : rows) w.row(row);
    w.block_end();
    return w.end();
}

}  // namespace out
