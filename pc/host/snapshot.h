// Snapshots of the shown screen (the active page, or the DESQview shadow buffer in use),
// in a format chosen by the file name's extension:
//   .bin   the cells as they lie in video memory: rows x columns x 2 bytes, character then
//          attribute
//   .txt   UTF-8 text, one line per row, trailing blanks removed
//   .ans   UTF-8 text with SGR colours, for `cat` in a terminal
//   .html  a standalone page that shows the screen in a browser
//   .png   a picture of the screen as the VGA card draws it, in the PC's own font
#pragma once
#include <string>

#include "pc/host/picture.h"

namespace pc::host {

enum class SnapshotFormat { Bin, Txt, Ans, Html, Png, Unknown };

// The format named by the extension (case does not matter).
SnapshotFormat snapshot_format(const std::string& path);
// The snapshot's bytes for the screen as it is now, in one of the formats of bytes (not Png:
// empty for it).
std::string snapshot_bytes(SnapshotFormat format);
// Writes a snapshot of the screen as it is now. On failure returns false and, when err is
// given, puts a message there that names the file.
bool write_snapshot(const std::string& path, std::string* err = nullptr);

}  // namespace pc::host
