#include "frame/error_info.h"

#include "frame/service_frame.h"

namespace vv {

namespace {

NewErrorInfoProc g_newErrorInfo = nullptr;

void ForgetNewErrorInfo() { g_newErrorInfo = nullptr; }

}  // namespace

ComPtr<IErrorInfo> NewErrorInfo() {
  if (!g_newErrorInfo) {
    auto proc = reinterpret_cast<NewErrorInfoProc>(GetServiceFactory()->GetProc("NewErrorInfo"));
    if (!proc) throw Exception(kNoNewErrorInfoMessage);
    g_newErrorInfo = proc;
    AtFrameUnload(&ForgetNewErrorInfo);
  }
  ComPtr<IErrorInfo> record;
  g_newErrorInfo(record.PutVoid());
  // Every owner hands its record to the host, which reads it without a test.
  if (!record) throw Exception(kNoErrorInfoRecordMessage);
  return record;
}

}  // namespace vv
