// The brick-sphere exports: the command that chains the plan document, the
// plan's layer pass, the statistics page and the LDraw model, the two text
// writers and the date line that several exports print. The files of an
// export are written and committed as one set (export/export_files.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/rect_path.h"

struct BrickGrid;
struct ExportContext;
struct ImageRecord;
struct TextOutput;

// "on %d %s %d at %02d:%02d:%02d" of the current UTC date and time (an
// unknown month number prints an empty name).
void FormatExportDate(char* text, size_t capacity);
const char* MonthName(int32_t month);  // "" outside 1..12

// The model: a comment line with the date, per layer its header and one
// part line per filled cell, and the closing "0"; lines end in CR LF.
void WriteLDrawFile(const BrickGrid* grid, TextOutput* out);
void WriteLDrawLayer(const BrickGrid* grid, int32_t layer, TextOutput* out);  // layer 1-based
void WriteLDrawCellLine(const BrickGrid* grid, int32_t i, int32_t j, int32_t z, TextOutput* out);

// The page of cell counts per colour, from the renderer's statistics.
void WriteSphereStatisticsPage(const ExportContext* context, TextOutput* out);

// Builds the brick sphere of the current settings and writes its model to
// `path`. 1 without memory for the cells (nothing written); else the
// export result (export/export_files.h).
int16_t ExportLDraw(const ExportContext* context, const FileSpec* path);
// Writes the statistics page to `path` from the counts of the last grid.
int16_t ExportSphereStatisticsPage(const ExportContext* context, const FileSpec* path);
// Builds a grid of the current settings only to count its cells into the
// renderer's statistics. False without memory for the cells.
bool CountBrickSphere(const ExportContext* context);
// Counts the grid's cells into the renderer's statistics (nothing without
// a context or the renderer's tables).
void CountBrickStatistics(const BrickGrid* grid, const ExportContext* context);

// Renders plan layer k (from 1) into the image. Layer 1 sets up and builds
// the grid held at `holder`; the last layer counts the statistics and frees
// it. An abort sets *cancelled to 1 (and gives the grid back).
void RenderBrickPlanLayer(const ExportContext* context, ImageRecord* image, int32_t layer, uint8_t* cancelled,
                          BrickGrid* holder);

// The chain behind the brick-sphere dialog's OK, with the files already
// chosen (a null path: that result is not asked for): the plan (a PSD, one
// layer per brick layer), the statistics page (which counts a grid of its
// own when no plan was made) and the model, committed together at the end.
// A failure writes none of them; so does a cancel of the plan, but for the
// dialog (not `discardWhenCancelled`), which keeps the plan completed with
// what was rendered and writes nothing after it. Answers the first failure,
// else 0.
struct BrickSphereFiles {
  const FileSpec* plan;
  const FileSpec* statistics;
  const FileSpec* ldraw;
};
int16_t ExportBrickSphereFiles(const ExportContext* context, const BrickSphereFiles* files, uint8_t* cancel,
                               bool discardWhenCancelled);
