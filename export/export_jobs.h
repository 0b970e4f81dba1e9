// The export jobs that the progress dialog runs, and the orbalix program too.
#pragma once

#include <cstdint>

#include "host/rect_path.h"

struct ExportContext;
struct ExportFileSet;

// Progress job 2: plans the document of the current exportKind and writes it
// (cube maps: one document per face, named with the face's suffix before the
// extension of fileSpec's path). Each layer renders a job of its own: the
// settings, the host's rectangles and the shell's job are not touched. A
// cancel (the host's abort, or the cancel byte set by the progress dialog)
// stops the rendering; the documents are still completed with what was
// rendered. Answers the last document's result (see
// export/export_files.h); the documents replace their targets only when all
// of them were written.
int16_t RunPsdExportJob(const ExportContext* context, const FileSpec* fileSpec, uint8_t* cancel);

// The documents of the job written into `files` (not committed), for an
// export that commits them with files of its own. Answers the first failure.
int16_t WritePsdExportDocuments(const ExportContext* context, const FileSpec* fileSpec, uint8_t* cancel,
                                ExportFileSet* files);

// The same, but a cancel writes nothing: no target is touched and the
// answer is kExportCancelled.
int16_t RunPsdExportJobDiscardingCancelled(const ExportContext* context, const FileSpec* fileSpec, uint8_t* cancel);
