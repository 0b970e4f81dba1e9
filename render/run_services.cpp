#include "render/run_services.h"

namespace {

void NoProgress(GlobalsRecord* /*globals*/, int32_t /*done*/, int32_t /*total*/, int32_t /*passes*/) {}
bool NoAbort(GlobalsRecord* /*globals*/) { return false; }
void NoRows(GlobalsRecord* /*globals*/, int32_t /*row*/) {}
void NoNotice(GlobalsRecord* /*globals*/) {}
void NoDialog() {}

RunServices gRunServices = {NoProgress, NoAbort, NoRows, NoProgress, NoNotice, NoDialog, NoDialog, NoDialog};

}  // namespace

RunServices& GetRunServices() { return gRunServices; }
