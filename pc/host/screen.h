// The screen as the outputs see it: the shown video page (or the DESQview shadow buffer in
// use) read into cells, in one place for the display, the snapshot, the transcript and the
// recording.
#pragma once
#include "out/cells.h"

namespace pc::host {

// The cells of the screen as it is shown now, with the glyph height of its rows and the
// cursor; into reuses its storage.
void read_screen(out::Cells& into);
out::Cells screen_cells();

}  // namespace pc::host
