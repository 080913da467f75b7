// The program's input as the host sees it: the file it takes its bytes from, and that file's
// SAUCE record (out/sauce.h).
//
// The input is the first host file the program reads from. When it is a regular file that
// ends with a SAUCE part, the pictures, the transcript and the recording show the screen as
// it stood when the program came to the part's first byte, and take the record's iCE-colour
// flag and letter spacing as their defaults. The output file and the screen are the
// program's own and are not touched. A file only opened (to compare it with another, say) is
// not the input, nor is a file read after the input was found.
//
// The DOS kernel marks where a file's SAUCE part starts (pc/dos/marks.h), and the program's
// reading of its buffer (FILETAKE) tells the machine, which tells the host here, when it
// comes there. The question of how much the program may take now goes on to the line's pace
// (pc/host/pace.h).
#pragma once
#include <functional>
#include <optional>

#include "out/picture.h"
#include "out/sauce.h"
#include "pc/dos/marks.h"

namespace pc::host {

// The record that ends the program's input, when it has one.
const std::optional<out::SauceRecord>& input_sauce();

// The program came to the first byte of its input's SAUCE part.
bool sauce_reached();
// f runs once when the program comes to the SAUCE part, before it takes the part's first
// byte (the screen is still as the art left it). Registered for the life of the process;
// the number given back withdraws it.
int on_sauce_reached(std::function<void()> f);
void drop_sauce_listener(int id);

// What the pictures draw with unless asked otherwise: the settings (ULVERIN_ICE,
// ULVERIN_DOTS, ULVERIN_CURSOR) first, then the input's record, then 9 dots and no iCE.
out::PictureOptions picture_defaults();

// The host's side of the kernel's read marks.
dos::ReadMarks& input_marks();
// The program read from a host file (the launcher's watch on the seam tells): the first one
// is the input.
void input_read(const dos::HostFile& f);

}  // namespace pc::host
