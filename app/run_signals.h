// Stopping a run of the orbalix program on SIGINT (Ctrl-C) and SIGTERM.
//
// The first signal asks the run to stop: every phase (decoding, resampling,
// the filter, writing) asks StopRequested() between rows and ends within a
// fraction of a second; the program then removes what it made and leaves OUT
// and its folder as they were. Some stretches of the filter ask no question
// (building the smaller levels of a large source): when the run has not
// ended 0.3 seconds after the signal, the program ends anyway the way a
// second signal does. A second signal does not wait: the handler itself
// empties and removes the scratch folders registered here (the run's
// temporary folder, the staging folders of its outputs), says so on stderr
// and ends the program by that signal.
#pragma once

#include <csignal>
#include <string>

// The phases a run goes through, for the test hook below. Write counts the
// rows of an image and the files of an export as they are written; Commit
// the steps that put the outputs in place (the signals are held then: the
// commit completes).
enum class RunPhase { Decode, Resample, Render, Write, Commit };

void CatchStopSignals();
bool StopRequested();
// What the program says on stderr when it ends from a handler.
void SetStopReport(const std::string& text);
// The run ends by itself now: no deadline any more.
void CancelStopDeadline();
// The first signal caught (SIGINT or SIGTERM), 0 when none.
int StopSignal();

// A checkpoint between two rows of a phase: answers StopRequested(). For the
// tests, the environment variable ORBALIX_TEST_SIGNAL="PHASE:N[:SIGNALS]"
// (PHASE decode, resample, render, write or commit; SIGNALS a '+'-separated list of
// INT, TERM, KILL and STOP, INT by default) sends those signals to the program itself
// at the Nth checkpoint of that phase. A fourth field "stall" then keeps that
// checkpoint from returning for five seconds (and ends the program with
// status 99 after them), as a stretch of work without checkpoints would.
bool StopCheckpoint(RunPhase phase);
void LoadStopTestHook();
// For the tests, ORBALIX_TEST_FOLDER_WAIT=MS shortens the time a run waits
// for the lock of a folder that another run puts its files in (ten seconds).
void LoadFolderWaitTestHook();

// The program's watch over the files of its outputs and exports
// (export/export_files.h): their staging folders are registered for the
// second signal, the commit holds the stop signals from its start to the
// end of the program (a stop asked before it discards the files), and each
// file written and each step of the commit is a checkpoint of the test hook
// above. For the tests, ORBALIX_TEST_FAIL_COMMIT=N makes the Nth step of
// the commit fail as a failed rename would, and ORBALIX_TEST_KEEP_BY_MOVING=1
// makes the commit move each target aside as where a second name of a file
// is refused.
struct ExportScratchWatch;
const ExportScratchWatch* ProgramScratchWatch();

// Folders the second signal empties and removes. A registration answers a
// slot, or -1 when the table is full (the folder is then only removed by the
// program).
int RegisterScratchFolder(const char* path);
void UnregisterScratchFolder(int slot);

// Removes what the open folder `fd` holds, folders in it to a small depth,
// never through a link (safe in a signal handler).
void EmptyScratchFolder(int fd);

// Holds SIGINT and SIGTERM back while a step must not be cut in two (making
// and registering a scratch file, putting the outputs in place).
struct HeldSignals {
  sigset_t previous;
};
void HoldStopSignals(HeldSignals* held);
void ReleaseStopSignals(const HeldSignals& held);
