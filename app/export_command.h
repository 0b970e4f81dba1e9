// The orbalix program's export command: the filter's exports from the
// command line, as the filter's dialog runs them.
//
//   orbalix export psd IN OUT.psd [--size WxH] [--depth 8|16|32] [options]
//   orbalix export cube IN FOLDER|NAME.psd [--cube-side N] [--depth 8|16|32] [options]
//   orbalix export faces|facemap IN OUT.psd [--face-size N] [--depth 8|16|32] [options]
//   orbalix export dots IN PAGE.html DOT.q2q... [options]
//   orbalix export jpeg|obj|brick|convert-presets IN OUT [options]
//   orbalix export presets FOLDER PAGE.html
#pragma once

#include "app/command_line.h"

// Runs the export the command line asks for; answers the exit status.
int ExportCommandMain(const ProgramCommand& command);

// The lines of the program's help that describe the command.
const char* ExportCommandHelp();
