// The rows a render showed in the preview: the fillOutside argument of every
// ShowOutputInPreview call since the list was last cleared. The first use
// installs the observer, and the dialog's run services through which a
// render shows its rows (as the plug-in's entry does).
#pragma once

#include <cstdint>
#include <vector>

#include "render/run_services.h"
#include "ui/dialog_services.h"
#include "ui/preview_display.h"

inline std::vector<int32_t>& ShownPreviewRows() {
  static std::vector<int32_t> rows;
  static const bool installed = [] {
    InstallDialogRunServices(&GetRunServices());
    SetPreviewRowObserver([](GlobalsRecord*, int32_t fillOutside) { rows.push_back(fillOutside); });
    return true;
  }();
  (void)installed;
  return rows;
}
