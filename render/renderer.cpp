/*
 * Answers the renderer's questions through the host's bound entries, each call passing the host's
 * context; an unbound entry gives null or kNoErr, and an unbound setter drops the code.
 */
#include "render/renderer.h"

const FilterRecord* RenderDocument(const Renderer* renderer) {
  const RenderHost& host = renderer->host;
  return host.document != nullptr ? host.document(host.context) : nullptr;
}

const BufferProcs* RenderBufferProcs(const Renderer* renderer) {
  // Null both when no document is bound and when the document carries no buffer procs.
  const FilterRecord* document = RenderDocument(renderer);
  return document != nullptr ? document->bufferProcs : nullptr;
}

HostError RenderResult(const Renderer* renderer) {
  const RenderHost& host = renderer->host;
  return host.result != nullptr ? host.result(host.context) : kNoErr;
}

void SetRenderResult(Renderer* renderer, HostError code) {
  const RenderHost& host = renderer->host;
  if (host.setResult != nullptr) host.setResult(host.context, code);
}
