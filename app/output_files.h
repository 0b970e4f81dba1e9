// The outputs of a run (the image and a saved settings file): one set of
// files (export/export_files.h), each written into a private staging folder
// beside its target and never through a link, put in place together only
// when every output is complete. A failed or stopped run changes nothing.
#pragma once

#include <string>
#include <vector>

#include "export/export_files.h"

struct PendingOutputs {
  ExportFileSet files;
};

// The folder of a path ("." for a bare name).
std::string FolderOfPath(const std::string& path);

// Makes whole every commit that a run killed in its middle left in these
// folders, all that the run writes into (RecoverInterruptedCommits), and
// says so on stderr: a run does this before it looks at its targets, so
// that it sees the files a commit cut short had moved aside. Answers 0, or
// kExitUsage (said on stderr) when another run held a folder's lock past
// the wait.
int RecoverInterruptedCommitsIn(const std::vector<std::string>& folders);

// Checks before any work that `target` can be written: its folder takes new
// files and the name is not a folder.
bool CheckOutputTarget(const std::string& target, std::string* error);

// Makes the new file of `target`; *fd is open on it for writing.
bool BeginOutput(PendingOutputs* outputs, const std::string& target, int* fd, std::string* error);
// Flushes the file to the disk and closes it.
bool FinishOutput(PendingOutputs* outputs, int fd, const std::string& target, std::string* error);
// Removes every new file.
void DiscardOutputs(PendingOutputs* outputs);

// Puts the finished outputs in place, all or none: when one fails, those
// already moved are put back as they were. False with *error saying why,
// or with *stopped when a stop asked before the commit discarded them.
bool CommitOutputs(PendingOutputs* outputs, bool* stopped, std::string* error);

// The exit code of a failed output: kExitUsage when another run held a
// folder's lock past the wait (nothing was written), else kExitFailure.
int OutputFailureCode();

// The usage error of a run that wrote nothing because an output turned out
// to be one of the files it reads (SetExportProtectedInputs); kExitUsage.
int OutputWasInput();

// True when the two paths name one file (or would, once created).
bool SameFile(const std::string& a, const std::string& b);
