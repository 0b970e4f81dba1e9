// What a command checks before any work, so that its message names the real
// problem: IN that cannot be read (before anything about OUT), a folder
// given as OUT, and settings that the output cannot draw (a field of view
// that no view spans, an export of faces from an output that is no net).
#pragma once

#include <string>

#include "app/command_line.h"
#include "host/parameter_block.h"

// Why IN cannot be read, in the words the read would use ("in.jpg: cannot
// open: No such file or directory"); empty when it can. IN is not opened
// (a pipe is read once, later).
std::string UnreadableInput(const std::string& path);

// The usage error for an OUT that names a folder; empty when it names none.
std::string FolderAsOutput(const std::string& path);

// The settings the run will use, made as the filter makes them: its
// defaults, then the settings file, then the options in their order.
// False, with the reason, when the settings file cannot be read.
bool ResolveRunSettings(const ProgramCommand& command, ParameterBlock* block, std::string* error);

// Why the output of `settings` cannot draw its field of view: 0 on an
// output that the angle spans or scales, 180 on an output drawn as flat
// views (their edges would lie at infinity). Empty when it can.
std::string FieldOfViewRefusal(const ParameterBlock& settings, const ProgramCommand& command);

// The usage error of an export that draws the faces of a net (faces,
// facemap, obj) when the output is not the net of a solid; empty otherwise.
std::string NetExportRefusal(const ParameterBlock& settings, const std::string& targetName);
