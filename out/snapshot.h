// Snapshots of a screen, in a format chosen by the file name's extension:
//   .bin   the cells as they lie in video memory: rows x columns x 2 bytes, character then
//          attribute
//   .txt   UTF-8 text, one line per row, trailing blanks removed
//   .ans   UTF-8 text with SGR colours, for `cat` in a terminal
//   .html  a standalone page that shows the screen in a browser
//   .png   a picture of the screen as the VGA card draws it, in the PC's own font
#pragma once
#include <string>

#include "out/cells.h"
#include "out/picture.h"
#include "out/sink.h"

namespace out {

enum class SnapshotFormat { Bin, Txt, Ans, Html, Png, Unknown };

// The format named by the extension (case does not matter).
SnapshotFormat snapshot_format(const std::string& path);
// Writes the snapshot of the screen into the sink, row by row. The picture takes the
// options. False when the sink failed or stopped, or the picture could not be drawn (the
// reason in err).
bool write_snapshot(ByteSink& sink, SnapshotFormat format, const Cells& screen,
                    const PictureOptions& options, std::string& err);

}  // namespace out
