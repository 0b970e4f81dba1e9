/*
 * Handles SIGINT and SIGTERM using only sig_atomic_t globals and fixed arrays, so the handlers
 * need no allocation. The first signal only counts itself and arms a one-shot 0.3 s monotonic
 * timer, and the run winds down by polling StopRequested or StopCheckpoint. A second signal, or
 * the timer's SIGALRM, empties and removes the registered scratch folders, writes the stop report
 * and ends the process. Registering a folder and changing the report hold the stop signals, so a
 * handler never sees a half-written slot. Environment variables drive a test hook that sends
 * signals at chosen checkpoints.
 */
#include "app/run_signals.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "export/export_files.h"

namespace {

volatile sig_atomic_t gSignals = 0;      // signals caught so far
// Set only while the count is still 0, and before the count is raised. Anyone who sees
// StopRequested() true therefore also finds StopSignal() set.
volatile sig_atomic_t gFirstSignal = 0;

// The registry the handler reads: fixed storage, a slot is used once its
// path is complete.
constexpr int kSlots = 8;
// Register refuses paths of this length or more, so each stored path keeps its terminating zero.
constexpr size_t kPathBytes = 4096;
struct ScratchSlot {
  volatile sig_atomic_t used;
  char path[kPathBytes];
};
ScratchSlot gSlots[kSlots];

// The message of an end from a handler, and the deadline after a first signal.
char gReport[4096] = "orbalix: cancelled\n";
// Equals the byte length of the default text above.
volatile sig_atomic_t gReportBytes = 19;
timer_t gDeadline;
bool gHaveDeadline = false;
constexpr long kDeadlineNanoseconds = 300000000;  // 0.3 s

// Removes the entries of the open folder `fd`, folders in it to a small
// depth, with calls that are safe in a signal handler.
void EmptyFolder(int fd, int depth) {
  // Reads raw directory entries with getdents64, without readdir. The buffer is aligned for the
  // dirent64 fields; the loop ends when the call returns 0 at the end of the folder, or an error.
  alignas(8) char buffer[4096];
  for (;;) {
    const long n = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
    if (n <= 0) return;
    for (long at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      // Advanced before any `continue`, so skipped entries still move the cursor.
      at += entry->d_reclen;
      const char* name = entry->d_name;
      if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
      if (entry->d_type == DT_DIR) {
        // Subfolders are emptied only while depth remains. Beyond that, the AT_REMOVEDIR below
        // fails on a non-empty folder and leaves it in place.
        if (depth > 0) {
          // O_NOFOLLOW keeps the walk from entering a symbolic link.
          const int inner = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
          if (inner >= 0) {
            EmptyFolder(inner, depth - 1);
            close(inner);
          }
        }
        unlinkat(fd, name, AT_REMOVEDIR);
      } else {
        unlinkat(fd, name, 0);
      }
    }
  }
}

void RemoveRegistered() {
  for (ScratchSlot& slot : gSlots) {
    if (!slot.used) continue;
    const int fd = open(slot.path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      EmptyScratchFolder(fd);
      close(fd);
    }
    // Fails quietly when something is left inside; the handler has no way to report it.
    rmdir(slot.path);
  }
}

void Report() {
  // The result is discarded; nothing more can be done from a handler.
  ssize_t ignored = write(STDERR_FILENO, gReport, size_t(gReportBytes));
  (void)ignored;
}

void OnStopSignal(int signal) {
  if (gSignals == 0) gFirstSignal = signal;
  gSignals = gSignals + 1;
  // First signal: only arm the deadline and return, letting the run finish its current step and
  // clean up itself.
  if (gSignals < 2) {
    if (gHaveDeadline) {
      itimerspec when{};
      // it_interval stays zero, so the timer fires once.
      when.it_value.tv_nsec = kDeadlineNanoseconds;
      timer_settime(gDeadline, 0, &when, nullptr);
    }
    return;
  }
  // The second signal: clean up and end now, by this signal.
  RemoveRegistered();
  Report();
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  // Restores the default action and unblocks the signal, which is blocked while its handler runs.
  // raise() then ends the process by this signal, so the parent sees it. _exit is the fallback if
  // raise returns.
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(signal);
  _exit(128 + signal);
}

// The run did not end in time after the first signal: clean up and end.
void OnStopDeadline(int) {
  RemoveRegistered();
  Report();
  // The exit status follows the shell convention: SIGINT (2) gives 130, and SIGINT is assumed if
  // no first signal was recorded.
  _exit(128 + (gFirstSignal != 0 ? gFirstSignal : SIGINT));
}

int Register(const char* path) {
  if (path == nullptr || std::strlen(path) >= kPathBytes) return -1;
  // Signals are held while the path is copied, and `used` is set only after the copy. A handler
  // therefore finds either no slot or a complete path.
  HeldSignals held;
  HoldStopSignals(&held);
  int found = -1;
  for (int i = 0; i < kSlots && found < 0; ++i) {
    if (gSlots[i].used) continue;
    std::memcpy(gSlots[i].path, path, std::strlen(path) + 1);
    gSlots[i].used = 1;
    found = i;
  }
  ReleaseStopSignals(held);
  return found;
}

void Unregister(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  // A single sig_atomic_t store, so no hold is needed.
  gSlots[slot].used = 0;
}

// The test hook.
struct StopHook {
  bool active = false;
  bool stall = false;
  RunPhase phase = RunPhase::Decode;
  long at = 0;
  int signals[4] = {};
  int count = 0;
  long seen = 0;
};
StopHook gHook;

bool ParsePhase(const std::string& text, RunPhase* phase) {
  if (text == "decode") *phase = RunPhase::Decode;
  else if (text == "resample") *phase = RunPhase::Resample;
  else if (text == "render") *phase = RunPhase::Render;
  else if (text == "write") *phase = RunPhase::Write;
  else if (text == "commit") *phase = RunPhase::Commit;
  else return false;
  return true;
}

// The commit step the tests make fail, 0 for none, and the steps so far.
long gFailingCommitStep = 0;
long gCommitSteps = 0;

// The hold is never released. A stop that arrived before the commit makes this return false, so
// the files are discarded.
bool CommitMayBeginOfProgram() {
  // Held from here to the end of the program: the commit is not cut in two,
  // and a signal that comes during it no longer stops the program.
  HeldSignals held;
  HoldStopSignals(&held);
  return !StopRequested();
}

void FileWrittenOfProgram() { StopCheckpoint(RunPhase::Write); }

bool PlacingOfProgram() {
  StopCheckpoint(RunPhase::Commit);
  // The Nth step reports failure when N equals gFailingCommitStep. At 0 nothing fails, because the
  // first increment already gives 1.
  return ++gCommitSteps != gFailingCommitStep;
}

}  // namespace

void CatchStopSignals() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  // Both stop signals are masked while either handler runs, so a second signal waits until the
  // first handler returns. SA_RESTART resumes system calls the signal interrupted.
  action.sa_handler = OnStopSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  struct sigaction deadline;
  std::memset(&deadline, 0, sizeof deadline);
  deadline.sa_handler = OnStopDeadline;
  sigemptyset(&deadline.sa_mask);
  sigaddset(&deadline.sa_mask, SIGINT);
  sigaddset(&deadline.sa_mask, SIGTERM);
  sigaction(SIGALRM, &deadline, nullptr);
  // The timer is created once. If creation fails, a first signal arms no deadline.
  if (!gHaveDeadline) {
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGALRM;
    gHaveDeadline = timer_create(CLOCK_MONOTONIC, &event, &gDeadline) == 0;
  }
}

void SetStopReport(const std::string& text) {
  HeldSignals held;
  HoldStopSignals(&held);
  // Longer text is cut to 4095 bytes. Signals are held so the handler never writes a half-updated
  // message.
  const size_t n = std::min(text.size(), sizeof gReport - 1);
  std::memcpy(gReport, text.data(), n);
  gReportBytes = sig_atomic_t(n);
  ReleaseStopSignals(held);
}

void CancelStopDeadline() {
  if (!gHaveDeadline) return;
  itimerspec never{};
  // An all-zero itimerspec disarms the timer.
  timer_settime(gDeadline, 0, &never, nullptr);
}

bool StopRequested() { return gSignals != 0; }

int StopSignal() { return gFirstSignal; }

const ExportScratchWatch* ProgramScratchWatch() {
  static const ExportScratchWatch watch = {RegisterScratchFolder, UnregisterScratchFolder, CommitMayBeginOfProgram,
                                           FileWrittenOfProgram, PlacingOfProgram};
  return &watch;
}

void LoadFolderWaitTestHook() {
  const char* wait = std::getenv("ORBALIX_TEST_FOLDER_WAIT");
  // atol returns 0 for text that is not a number.
  if (wait != nullptr && wait[0] != '\0') SetExportFolderWait(int32_t(std::atol(wait)));
}

void LoadStopTestHook() {
  // Each call resets the hook and the commit counters.
  gHook = StopHook{};
  const char* moving = std::getenv("ORBALIX_TEST_KEEP_BY_MOVING");
  SetExportKeepsByMoving(moving != nullptr && moving[0] == '1');
  const char* failing = std::getenv("ORBALIX_TEST_FAIL_COMMIT");
  gFailingCommitStep = failing != nullptr ? std::atol(failing) : 0;
  gCommitSteps = 0;
  const char* value = std::getenv("ORBALIX_TEST_SIGNAL");
  if (value == nullptr) return;
  const std::string text = value;
  const size_t first = text.find(':');
  // Example: "render:3:TERM+KILL:stall" sets phase Render, N = 3, signals SIGTERM then SIGKILL,
  // and stall. An unknown phase leaves the hook inactive. Unknown signal names become SIGINT, and
  // at most four are kept.
  if (first == std::string::npos || !ParsePhase(text.substr(0, first), &gHook.phase)) return;
  const size_t second = text.find(':', first + 1);
  gHook.at = std::atol(text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1).c_str());
  std::string list = second == std::string::npos ? "INT" : text.substr(second + 1);
  const size_t third = list.find(':');
  if (third != std::string::npos) {
    gHook.stall = list.substr(third + 1) == "stall";
    list = list.substr(0, third);
  }
  while (!list.empty() && gHook.count < 4) {
    const size_t plus = list.find('+');
    const std::string name = list.substr(0, plus);
    gHook.signals[gHook.count++] =
        name == "TERM" ? SIGTERM : (name == "KILL" ? SIGKILL : (name == "STOP" ? SIGSTOP : SIGINT));
    list = plus == std::string::npos ? "" : list.substr(plus + 1);
  }
  // An N of 0 or one that does not parse disables the hook.
  gHook.active = gHook.at > 0 && gHook.count > 0;
}

bool StopCheckpoint(RunPhase phase) {
  // `seen` counts only checkpoints of the chosen phase, and the hook fires when it reaches N.
  if (gHook.active && phase == gHook.phase && ++gHook.seen == gHook.at) {
    for (int i = 0; i < gHook.count; ++i) kill(getpid(), gHook.signals[i]);
    if (gHook.stall) {
      timespec left{5, 0};
      // nanosleep resumes with the time left after each handler interrupts it. A first signal does
      // not end the stall, but a second signal or the deadline ends the program before status 99.
      while (nanosleep(&left, &left) != 0 && errno == EINTR) {
      }
      _exit(99);
    }
  }
  return StopRequested();
}

void EmptyScratchFolder(int fd) { EmptyFolder(fd, 4); }

int RegisterScratchFolder(const char* path) { return Register(path); }
void UnregisterScratchFolder(int slot) { Unregister(slot); }

void HoldStopSignals(HeldSignals* held) {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  // The previous mask is saved, so releasing restores it exactly and nested holds stay held.
  sigprocmask(SIG_BLOCK, &stop, &held->previous);
}

void ReleaseStopSignals(const HeldSignals& held) { sigprocmask(SIG_SETMASK, &held.previous, nullptr); }
