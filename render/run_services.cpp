#include "render/run_services.h"

namespace {

void NoReport(GlobalsRecord* /*globals*/, int32_t /*runMode*/, int32_t /*done*/, int32_t /*total*/,
              int32_t /*passes*/) {}
void NoProgress(GlobalsRecord* /*globals*/, int32_t /*done*/, int32_t /*total*/, int32_t /*passes*/) {}
bool NoAbort(GlobalsRecord* /*globals*/, int32_t /*runMode*/) { return false; }
void NoRows(GlobalsRecord* /*globals*/, int32_t /*row*/) {}
void NoNotice(GlobalsRecord* /*globals*/) {}
void NoDialog() {}

RunServices gRunServices = {NoReport, NoAbort, NoRows, NoProgress, NoNotice, NoDialog, NoDialog, NoDialog};

}  // namespace

RunServices& GetRunServices() { return gRunServices; }
