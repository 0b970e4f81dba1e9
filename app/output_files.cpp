/*
 * Turns the export file set behind a run's outputs into the app's error texts and exit codes. A
 * run first recovers interrupted commits in its folders and checks each target. It then opens each
 * output with BeginOutput and closes it with FinishOutput. Finally CommitOutputs puts the outputs
 * in place, or DiscardOutputs removes them. A folder held busy by another run is kept apart from
 * other failures, both in the error text and in OutputFailureCode.
 */
#include "app/output_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/command_line.h"

// For example, "a/b.png" gives "a" and "/x" gives "/".
std::string FolderOfPath(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int RecoverInterruptedCommitsIn(const std::vector<std::string>& folders) {
  std::vector<std::string> named, notes;
  for (const std::string& folder : folders) {
    // Empty names and repeats are dropped, and the first-seen order is kept.
    if (!folder.empty() && std::find(named.begin(), named.end(), folder) == named.end()) named.push_back(folder);
  }
  std::string busy;
  const bool done = RecoverInterruptedCommits(named, &notes, &busy);
  for (const std::string& note : notes) std::fprintf(stderr, "orbalix: %s\n", note.c_str());
  // busy holds RecoverInterruptedCommits' reason for stopping.
  return done ? 0 : Fail(kExitUsage, busy + "; nothing was written");
}

bool CheckOutputTarget(const std::string& target, std::string* error) {
  const std::string folder = FolderOfPath(target);
  // The new file is made beside the target, so its folder needs write and search permission.
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    *error = "cannot write " + target + ": the folder " + folder + " is missing or not writable";
    return false;
  }
  struct stat st;
  // A target that does not exist yet fails stat and passes this check.
  if (stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    *error = "cannot write " + target + ": a folder has that name";
    return false;
  }
  return true;
}

bool BeginOutput(PendingOutputs* outputs, const std::string& target, int* fd, std::string* error) {
  FileHandle file = kNoFile;
  if (OpenExportFile(&outputs->files, target.c_str(), &file) == kExportDone) {
    *fd = int(file);
    return true;
  }
  // A busy folder gets its own message, so the run can report that nothing was written.
  if (ExportFolderWasBusy()) {
    *error = "cannot write " + target + ": " + LastExportFailure() + "; nothing was written";
    return false;
  }
  *error = "cannot write " + target + ": cannot create a new file beside it" +
           (outputs->files.failure.empty() ? "" : " (" + outputs->files.failure + ")");
  return false;
}

bool FinishOutput(PendingOutputs* outputs, int fd, const std::string& target, std::string* error) {
  if (CloseExportFile(&outputs->files, FileHandle(fd), true) == kExportDone) return true;
  *error = "cannot write " + (outputs->files.failure.empty() ? target : outputs->files.failure);
  return false;
}

void DiscardOutputs(PendingOutputs* outputs) { DiscardExportFiles(&outputs->files); }

bool CommitOutputs(PendingOutputs* outputs, bool* stopped, std::string* error) {
  const int16_t result = CommitExportFiles(&outputs->files);
  *stopped = result == kExportCancelled;
  // A stop returns false with *stopped set and *error left untouched.
  if (result == kExportDone || *stopped) return result == kExportDone;
  *error = "cannot write " + outputs->files.failure + (result == kExportFolderBusy ? "; nothing was written" : "");
  return false;
}

int OutputFailureCode() { return ExportFolderWasBusy() ? kExitUsage : kExitFailure; }

int OutputWasInput() { return UsageError("cannot write " + ExportInputRefusal() + "; nothing was written"); }

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  // When both paths exist, the same device and inode also match paths that differ through links or
  // spelling.
  if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  std::error_code ea, eb;
  const std::filesystem::path pa = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ea), ea);
  const std::filesystem::path pb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, eb), eb);
  // If either path cannot be canonicalised, the plain absolute paths are compared lexically.
  if (ea || eb) return std::filesystem::absolute(a).lexically_normal() == std::filesystem::absolute(b).lexically_normal();
  return pa == pb;
}
