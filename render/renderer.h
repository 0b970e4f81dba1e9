// What a render keeps from one run to the next: the row pipeline of the
// running render and its worker threads, and what the last pipeline did.
// The plug-in keeps one renderer in its globals; every run started there
// goes through it, and nothing of the pipeline lives outside it.
#pragma once

#include <cstdint>

struct RowPipeline;

struct Renderer {
  RowPipeline* pipeline = nullptr;  // the running render's, or null
  // Blocks of the last threaded pipeline, and those of them rendered again
  // on the calling thread (0 with one thread).
  int32_t lastBlocks = 0;
  int32_t lastRedone = 0;
};
