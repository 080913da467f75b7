/*
 * Saves the screen in the format that the path's extension picks. The cell and text formats are
 * built whole in memory by snapshot_bytes and then written by write_form. PNG goes another way,
 * from final_screen() through an Image to write_png, and so never passes through snapshot_bytes.
 */
#include "pc/host/snapshot.h"

#include <vector>

#include "pc/host/picture.h"
#include "pc/host/sauce.h"
#include "pc/host/textform.h"

namespace pc::host {

namespace {

// The screen as one block of rows, every cell of each row.
std::vector<CellBlock> screen_block(const TextCells& s) {
    // The rows point into s.bytes, so s must outlive the block. With 80 columns, row 2 starts at
    // byte 2 * 80 * 2 = 320.
    CellBlock rows;
    for (int r = 0; r < s.rows; r++)
        rows.push_back({s.bytes.data() + size_t(r) * size_t(s.cols) * 2, size_t(s.cols), s.mono});
    return std::vector<CellBlock>(1, rows);
}

constexpr HtmlPage HTML_PAGE = {"Screen", "screen", "display: inline-block; background: #000000;"};

}  // namespace

SnapshotFormat snapshot_format(const std::string& path) {
    // The extension comes back in lower case without its dot: "a/B.HTM" gives "htm", "dir.d/file"
    // gives nothing and ends as Unknown.
    const std::string ext = form_extension(path);
    if (ext == "bin") return SnapshotFormat::Bin;
    if (ext == "txt") return SnapshotFormat::Txt;
    if (ext == "ans") return SnapshotFormat::Ans;
    if (ext == "html" || ext == "htm") return SnapshotFormat::Html;
    if (ext == "png") return SnapshotFormat::Png;
    return SnapshotFormat::Unknown;
}

std::string snapshot_bytes(SnapshotFormat format) {
    const TextCells s = screen_cells();
    switch (format) {
        case SnapshotFormat::Bin:
            return std::string(s.bytes.begin(), s.bytes.end());
        case SnapshotFormat::Txt:
            return txt_form(screen_block(s));
        case SnapshotFormat::Ans:
            return ans_form(screen_block(s));
        case SnapshotFormat::Html:
            return html_form(HTML_PAGE, screen_block(s));
        case SnapshotFormat::Png:
        case SnapshotFormat::Unknown:
            break;
    }
    return {};
}

bool write_snapshot(const std::string& path, std::string* err) {
    SnapshotFormat f = snapshot_format(path);
    // Refused before any file is opened, so an existing one keeps its contents.
    if (f == SnapshotFormat::Unknown) {
        if (err)
            *err = "snapshot " + path + ": unknown format (use .bin, .txt, .ans, .html or .png)";
        return false;
    }
    if (f == SnapshotFormat::Png) {
        Image image;
        std::string why;
        bool ok = render_cells(final_screen(), picture_defaults(), image, why);
        // Only a rendering failure gets the path added here; write_png is then skipped.
        if (!ok) why = path + ": " + why;
        ok = ok && write_png(path, image, why);
        if (!ok && err) *err = "snapshot " + why;
        return ok;
    }
    std::string why;
    // write_form puts the path into why itself.
    const bool ok = write_form(path, snapshot_bytes(f), why);
    if (!ok && err) *err = "snapshot " + why;
    return ok;
}

}  // namespace pc::host
