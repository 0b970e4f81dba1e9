#include "render/run_services.h"

namespace {

void NoReport(void* /*shell*/, int32_t /*runMode*/, int32_t /*done*/, int32_t /*total*/,
              int32_t /*passes*/) {}
void NoProgress(void* /*shell*/, int32_t /*done*/, int32_t /*total*/, int32_t /*passes*/) {}
bool NoAbort(void* /*shell*/, int32_t /*runMode*/) { return false; }
void NoRows(void* /*shell*/, int32_t /*row*/) {}
void NoNotice(void* /*shell*/) {}
void NoDialog() {}

RunServices gRunServices = {NoReport, NoAbort, NoRows, NoProgress, NoNotice, NoDialog, NoDialog, NoDialog};

}  // namespace

RunServices& GetRunServices() { return gRunServices; }
