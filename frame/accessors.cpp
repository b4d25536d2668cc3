#include "frame/accessors.h"

#include "frame/service_frame.h"
#include "frame/trace.h"

namespace vv::accessor_detail {

void FillServiceVar(IInterface** var, void (*drop)() noexcept, const Guid& iid,
                    const char* failureMessage) {
  ComPtr<IInterface> held = GetServiceFactory()->GetService(iid);
  if (!held) {
    ComPtr<IInterface> created;
    if (!GetServiceFactory()->CreateService(iid.ToString(), iid, created) || !created)
      throw Exception(failureMessage);
    GetServiceFactory()->AddService(iid, created.get());
    held = created;
  } else {
    // Another module may have put it there: take it from the factory afresh, as the
    // interface asked for.
    held = GetServiceFactory()->GetService(iid);
  }
  ComPtr<IInterface> typed;
  if (held) held->QueryInterface(iid, typed.PutVoid());
  if (!typed) throw Exception(failureMessage);

  // No reference of its own: the factory's keeps the object alive.
  *var = typed.get();
  AtFrameUnload(drop);
  ComPtr<IServiceFactory> factory = GetServiceFactory();
  if (!factory->IsServiceVarRegistered(var)) factory->RegisterServiceVar(var);
}

void LogAccessorFailure(const char* logTitle, const std::string& message) {
  LogMsg(std::string(logTitle) + message);
}

}  // namespace vv::accessor_detail
