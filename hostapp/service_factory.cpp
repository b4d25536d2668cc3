/*
 * Holds the services and variables shared between host and library, and creates objects by name.
 * GetService finds only what AddService stored, while CreateService makes a new instance at each
 * successful call and does not store it. Before a library is unloaded, ReleaseServicesIf and
 * ForgetServiceVarsIf take out the entries that a predicate on addresses selects.
 */
#include "hostapp/service_factory.h"

#include <algorithm>

#include "frame/text/text.h"

namespace vvhost {

ServiceFactory::ServiceFactory()
    : debugger_(vv::Make<Debugger>()), lists_(vv::Make<ListService>()) {
  shared_ = lists_->NewNamedValueList(389);
}

ComPtr<vv::INamedValueList> ServiceFactory::GetSharedValues() { return shared_; }
ComPtr<vv::IListService> ServiceFactory::GetListService() { return lists_; }
ComPtr<vv::IDebugger> ServiceFactory::GetDebugger() { return debugger_; }
void ServiceFactory::SetSubAppCode(const std::string& code) { subAppCode_ = code; }

ComPtr<vv::IInterface> ServiceFactory::GetService(const vv::Guid& iid) {
  ++getServiceCalls_;
  for (auto& [id, obj] : services_)
    if (id == iid) return obj;
  return nullptr;
}

// One entry is kept per identifier: adding it again replaces the held object, and ServiceCount
// stays the same.
void ServiceFactory::AddService(const vv::Guid& iid, vv::IInterface* obj) {
  for (auto& [id, held] : services_)
    if (id == iid) {
      held = obj;
      return;
    }
  services_.emplace_back(iid, ComPtr<vv::IInterface>(obj));
}

void ServiceFactory::RegisterServiceVar(vv::IInterface** var) {
  if (var && !IsServiceVarRegistered(var)) vars_.push_back(var);
}

bool ServiceFactory::IsServiceVarRegistered(vv::IInterface** var) {
  return std::find(vars_.begin(), vars_.end(), var) != vars_.end();
}

// A refusal is tested first, then the host's classes, then the resolver, so a host class hides a
// library class of the same name. Each failure, exceptions included, returns false with obj empty.
bool ServiceFactory::CreateService(const std::string& name, const vv::Guid& iid,
                                   ComPtr<vv::IInterface>& obj) {
  ++createServiceCalls_;
  obj.Reset();
  if (refused_.count(name)) return false;
  try {
    ComPtr<vv::IInterface> instance;
    auto host = std::find_if(hostClasses_.begin(), hostClasses_.end(),
                             [&](const auto& e) { return vv::SameText(e.first, name); });
    if (host != hostClasses_.end()) {
      instance = host->second();
    } else if (resolver_) {
      std::string err;
      const vv::ClassRef* cls = resolver_(name, err);
      if (cls && cls->create) instance = cls->create();
    }
    if (!instance) return false;
    instance->QueryInterface(iid, obj.PutVoid());
    // Success is judged by whether obj was filled, and only then is the name recorded; the call
    // counter above also includes failed attempts.
    if (!obj) return false;
    createdNames_.push_back(name);
    return true;
  } catch (...) {
    obj.Reset();
    return false;
  }
}

void ServiceFactory::RegisterHostClass(const std::string& name, HostClass make) {
  hostClasses_[name] = std::move(make);
}

void ServiceFactory::SetProc(const std::string& name, void* proc) { procs_[name] = proc; }

void* ServiceFactory::GetProc(const std::string& name) {
  // Requests for unknown names are counted too, so a test can see that a procedure was asked for
  // and not found.
  ++procCalls_[name];
  auto it = procs_.find(name);
  return it == procs_.end() ? nullptr : it->second;
}

int ServiceFactory::GetProcCalls(const std::string& name) const {
  auto it = procCalls_.find(name);
  return it == procCalls_.end() ? 0 : it->second;
}

// The variables stay registered, unlike in ForgetServiceVarsIf, so they must still be writable at
// a later call.
void ServiceFactory::ClearServiceVars() {
  for (vv::IInterface** var : vars_) *var = nullptr;
}

void ServiceFactory::ReleaseServicesIf(const std::function<bool(const void*)>& pred) {
  // Released one by one, outside the vector: a service's destructor may call back
  // into the factory.
  std::vector<ComPtr<vv::IInterface>> doomed;
  // Runs from the back so that an erase shifts only entries already visited; the condition tests i
  // before lowering it, which keeps the unsigned index from wrapping at 0.
  for (size_t i = services_.size(); i-- > 0;) {
    vv::IInterface* p = services_[i].second.get();
    // Reads the object's first word, where its vtable address lies, so the predicate judges where
    // the class's code belongs and not where the object was allocated.
    if (p && pred(*reinterpret_cast<void* const*>(p))) {
      doomed.push_back(std::move(services_[i].second));
      services_.erase(services_.begin() + static_cast<long>(i));
    }
  }
  doomed.clear();
}

// Here the predicate gets the address of the variable itself. The variable is cleared before its
// entry goes, as nothing here could reach it afterwards.
void ServiceFactory::ForgetServiceVarsIf(const std::function<bool(const void*)>& pred) {
  std::erase_if(vars_, [&](vv::IInterface** var) {
    if (!pred(var)) return false;
    *var = nullptr;
    return true;
  });
}

}  // namespace vvhost
