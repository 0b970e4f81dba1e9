// What a render or an export asks of whoever runs it, through one record:
// the host layer installs the progress report and the abort test (host/),
// the dialog what it shows of a run: the rows rendered so far in the
// preview, the progress dialog's percentage and its "Cancelling..." notice,
// the busy cursor and the refusal of a document it cannot read (ui/). The
// render, the export passes and the brick plan call the record and never
// look behind it. An entry that nobody installed does nothing (the abort
// test answers no).
#pragma once

#include <cstdint>

struct RunServices {
  // The host layer's.
  // The progress of a run of the given run mode: done of total, in a job of
  // `passes` layers.
  void (*reportProgress)(void* shell, int32_t runMode, int32_t done, int32_t total, int32_t passes);
  // True when a run of the given run mode is to stop (asked every so often,
  // not every call). The mode is the job's: an export asked from the
  // dialog is not the preview.
  bool (*testAbort)(void* shell, int32_t runMode);
  // The dialog's.
  // The rows of the preview rendered so far, after row `row`.
  void (*showRows)(void* shell, int32_t row);
  // The progress dialog's percentage of an export job.
  void (*showProgressPercent)(void* shell, int32_t done, int32_t total, int32_t passes);
  // The progress dialog says that the job is being cancelled.
  void (*showCancelling)(void* shell);
  void (*showBusyCursor)();
  void (*restoreArrowCursor)();
  // The alert that refuses a document whose pixels the render cannot read.
  void (*refuseDocumentMode)();
};

// Every entry but the cursors' and the alert's is given the shell's context
// of the run that asks (what the shell bound into the renderer's host or the
// export's context).

// The record of this process, as installed so far.
RunServices& GetRunServices();
