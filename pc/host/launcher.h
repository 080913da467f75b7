// The launcher: the host installed behind the machine's seams, and a program started on
// the virtual PC from the host's command line.
#pragma once
#include "pc/types.h"

namespace pc::host {

// Installs the host behind every seam of the machine: its events (the signals), its clock,
// the keyboard's input, the DOS kernel's host files, the display sink and the CON device's
// terminal check. Once per process, before the first pc::init(); tests do it in their main.
void install();

// The program's PSP and environment from its arguments and the host's environment. An
// argument the command tail cannot carry ends the process here, with a message on standard
// error and exit status 2, before anything is created or the terminal is touched.
u16 build_psp(int argc, char** argv);

// The program's start: standard descriptors guarded; --help or --version as the first
// argument answered for a program of that name (program: null for none), exit status 0;
// the settings from the environment, where a bad one ends the process with a message on
// standard error and exit status 2; the host installed, a fresh machine (pc::init), the
// PSP, then the terminal attached (display and keyboard) until the process end.
void boot(int argc, char** argv, const char* program = nullptr);

}  // namespace pc::host
