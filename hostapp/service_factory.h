// The host's service factory: services held by interface identifier, the service
// variables the library registers, classes created by name (the library's through
// its class resolver, the host's own from a table), host procedures by name and
// the shared named values. Tests script refusals and read what was asked.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "frame/class_ref.h"
#include "frame/com.h"
#include "frame/host/service_factory_intf.h"
#include "hostapp/debugger.h"
#include "hostapp/lists.h"

namespace vvhost {

class ServiceFactory final : public vv::Implements<vv::RefCountedObject, vv::IServiceFactory> {
 public:
  using ClassResolver = std::function<const vv::ClassRef*(const std::string& name, std::string& err)>;
  using HostClass = std::function<ComPtr<vv::IInterface>()>;

  ServiceFactory();

  ComPtr<vv::INamedValueList> GetSharedValues() override;
  ComPtr<vv::IListService> GetListService() override;
  ComPtr<vv::IDebugger> GetDebugger() override;
  void SetSubAppCode(const std::string& code) override;
  ComPtr<vv::IInterface> GetService(const vv::Guid& iid) override;
  void AddService(const vv::Guid& iid, vv::IInterface* obj) override;
  void RegisterServiceVar(vv::IInterface** var) override;
  bool IsServiceVarRegistered(vv::IInterface** var) override;
  bool CreateService(const std::string& name, const vv::Guid& iid, ComPtr<vv::IInterface>& obj) override;
  void* GetProc(const std::string& name) override;

  // --- the host's side -------------------------------------------------------
  Debugger& Debug() { return *debugger_; }
  ListService& Lists() { return *lists_; }
  const std::string& SubAppCode() const { return subAppCode_; }

  // Where CreateService finds the library's classes (the loader sets it).
  void SetClassResolver(ClassResolver resolver) { resolver_ = std::move(resolver); }
  // A class of the host's own, created under name.
  void RegisterHostClass(const std::string& name, HostClass make);
  // CreateService under name answers False from now on (until AllowService).
  void RefuseService(const std::string& name) { refused_.insert(name); }
  void AllowService(const std::string& name) { refused_.erase(name); }
  void SetProc(const std::string& name, void* proc);

  // Counts of the calls tests assert on.
  int GetServiceCalls() const { return getServiceCalls_; }
  int CreateServiceCalls() const { return createServiceCalls_; }
  const std::vector<std::string>& CreatedNames() const { return createdNames_; }
  int GetProcCalls(const std::string& name) const;

  // Sets every registered service variable to none, as when the host ends its services.
  void ClearServiceVars();
  // Releases every held service whose vtable address satisfies pred, and sets to none
  // and then forgets every registered variable whose own address satisfies it (the
  // loader passes "lies in the library" before it unloads the library; a library
  // that another handle keeps mapped so holds nothing of this host).
  void ReleaseServicesIf(const std::function<bool(const void*)>& pred);
  void ForgetServiceVarsIf(const std::function<bool(const void*)>& pred);
  size_t ServiceCount() const { return services_.size(); }
  size_t ServiceVarCount() const { return vars_.size(); }

 private:
  ComPtr<Debugger> debugger_;
  ComPtr<ListService> lists_;
  ComPtr<vv::INamedValueList> shared_;
  std::string subAppCode_;
  std::vector<std::pair<vv::Guid, ComPtr<vv::IInterface>>> services_;
  std::vector<vv::IInterface**> vars_;
  ClassResolver resolver_;
  std::map<std::string, HostClass> hostClasses_;
  std::set<std::string> refused_;
  std::map<std::string, void*> procs_;
  std::map<std::string, int> procCalls_;
  std::vector<std::string> createdNames_;
  int getServiceCalls_ = 0;
  int createServiceCalls_ = 0;
};

}  // namespace vvhost
