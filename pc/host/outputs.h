// The session's outputs on the host: the screen (pc/host/screen.h) and the rows that leave
// it (the library's scroll-back seam, bios::RowSink) handed to the outputs' front door
// (out/session.h), the terminal display beside them as one more consumer, and the end of
// the session, once. The files come from the host's settings (pc/host/options.h); the
// pictures' defaults and the screen they end with from the input (pc/host/input.h).
#pragma once
#include <string>

#include "out/cells.h"
#include "out/recording.h"
#include "out/snapshot.h"
#include "out/transcript.h"
#include "pc/bios/sink.h"

namespace pc::host {

// The video sink the launcher installs: the display's frames and the recording's.
bios::VideoSink& outputs_sink();
// At start-up, once per process: a stop (pc::stops_seen) ends an output being written, and
// the input's SAUCE part holds the screen the outputs end with.
void outputs_install();
// When the program starts: the transcript's file opened and its rows taken, the recording
// begun, the display attached to its terminal.
void outputs_start();
// True while a recording takes frames.
bool recording();
// The display would draw: a frame of the display and of the recording when one is due.
void outputs_frame_due();
// The program is about to wait: both show the screen now.
void outputs_flush();
// The end, once: the display's final frame, then the snapshot, the transcript and the
// recording, and on standard error what they have to say.
void outputs_finish();

// The screen the outputs end with: the one at the input's SAUCE part when the program came
// there, else the screen as it is now; and the one at the part alone (null before).
out::Cells final_screen();
const out::Cells* screen_at_sauce();

// A snapshot of the screen as it is now: its bytes (not for .png), or written to a file
// (false, and the message in err when given, when it cannot be).
std::string snapshot_bytes(out::SnapshotFormat format);
bool write_snapshot(const std::string& path, std::string* err = nullptr);

// For tests: the limits of the next session's transcript and recording.
void set_transcript_limits(const out::TranscriptLimits& limits);
void set_record_limits(const out::RecordLimits& limits);

}  // namespace pc::host
