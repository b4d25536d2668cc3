/*
 * Connects the library to its host: loading looks up the host record and fills the init and final
 * lists, and later calls reach the host's factory through the stored procedure. Lists, hooks,
 * registry and owned objects sit in one heap-allocated FrameState behind an atomic pointer, while
 * the application object is a separate global that outlives it. FrameLoad must come before the
 * factory is asked for and FrameUnload last, since State() would make a fresh state without a host
 * afterwards.
 */
#include "frame/service_frame.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "frame/frame_state.h"

#include "frame/host/host_record.h"
#include "frame/text/format.h"
#include "platform/platform.h"

namespace vv {

namespace {

using FactoryProc = void (*)(void**);

struct FrameState {
  FactoryProc factoryProc = nullptr;
  void (*finalProc)() = nullptr;
  ComPtr<INamedClassList> registry;
  std::vector<ServiceProc> initList;
  std::vector<ServiceProc> finalList;
  uintptr_t savedAppHandle = 0;
  std::vector<void (*)()> unloadHooks;

  // The objects other units keep for the life of the process (FrameOwned).
  struct Owned {
    const void* tag;
    void* object;
    void (*destroy)(void*);
  };
  std::mutex ownedMutex;
  std::vector<Owned> owned;

  // Newest first, so an object made later may still use an earlier one while it is destroyed.
  ~FrameState() {
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) it->destroy(it->object);
  }
};

// Made at load (or on first use where no load ran, as in a program linking the
// code itself) and destroyed at unload, so that nothing of it outlives an unload
// of the library. A pointer has no destructor, so this is no state of its own.
std::atomic<FrameState*> g_state{nullptr};

// Threads may race to make the state: the exchange lets one win, and on failure it loads the
// winner's pointer into state, so the loser deletes its own and returns the shared one.
FrameState& State() {
  FrameState* state = g_state.load(std::memory_order_acquire);
  if (state) return *state;
  auto* made = new FrameState;
  if (g_state.compare_exchange_strong(state, made, std::memory_order_acq_rel)) return *made;
  delete made;  // another thread made it first
  return *state;
}

TApplication g_application;

// The record found by name is someone else's memory until it proves to be ours.
const VvHostRecord* CheckedHostRecord(const void* address) {
  auto* record = static_cast<const VvHostRecord*>(address);
  if (!record) return nullptr;
  // Size is tested first, so version and factory are read only when the record is long enough to
  // hold them; a longer record of the same version passes.
  if (record->size < sizeof(VvHostRecord) || record->version != VV_HOST_RECORD_VERSION) return nullptr;
  if (!record->factory) return nullptr;
  return record;
}

void FindServiceLibrary(FrameState& s) {
  // Cleared first, so a failed lookup or a rejected record leaves no procedure of an earlier load
  // behind.
  s.factoryProc = nullptr;
  s.finalProc = nullptr;
  const void* proc = nullptr;
  if (!vvp_get_class_info(VV_HOST_CLASS_NAME, &proc)) return;
  if (const VvHostRecord* record = CheckedHostRecord(proc)) {
    s.factoryProc = record->factory;
    s.finalProc = record->final_proc;
  }
}

void AppendOnce(std::vector<ServiceProc>& list, ServiceProc proc) {
  if (!proc || std::find(list.begin(), list.end(), proc) != list.end()) return;
  list.push_back(proc);
}

}  // namespace

void FrameLoad(const ServiceUnit* units, size_t count) {
  FrameState& s = State();
  FindServiceLibrary(s);
  for (size_t i = 0; i < count; ++i) {
    AddServiceInitProc(units[i].registerProc);
    AddServiceFinalProc(units[i].unregisterProc);
  }
}

void AtFrameUnload(void (*fn)()) { AppendOnce(State().unloadHooks, fn); }

void FrameUnload() {
  FrameState* state = g_state.load(std::memory_order_acquire);
  if (!state) return;
  // Hooks run while g_state still points here, so they can use the host and the registry before
  // these go.
  for (auto hook : state->unloadHooks) hook();
  state->registry.Reset();
  if (state->savedAppHandle != 0) g_application.handle = state->savedAppHandle;
  g_state.store(nullptr, std::memory_order_release);
  delete state;
}

namespace frame_state_detail {

void* Slot(const void* tag, void* (*make)(), void (*destroy)(void*)) {
  FrameState& s = State();
  std::lock_guard<std::mutex> lock(s.ownedMutex);
  for (const FrameState::Owned& o : s.owned)
    if (o.tag == tag) return o.object;
  // Runs with ownedMutex held, so make must not ask for a slot itself; the lock also keeps two
  // threads from making the same tag's object twice.
  void* object = make();
  s.owned.push_back({tag, object, destroy});
  return object;
}

}  // namespace frame_state_detail

bool ServiceFactoryAssigned() {
  // Reads the pointer directly so that asking does not create a state.
  FrameState* state = g_state.load(std::memory_order_acquire);
  return state && state->factoryProc;
}

ComPtr<IServiceFactory> GetServiceFactory() {
  if (!ServiceFactoryAssigned()) throw Exception(kNoServiceFactoryMessage);
  // Starts null, so a host that writes nothing ends in the exception below.
  void* raw = nullptr;
  State().factoryProc(&raw);
  auto factory = ComPtr<IServiceFactory>::Attach(static_cast<IServiceFactory*>(raw));
  if (!factory) throw Exception(kNoServiceFactoryMessage);
  return factory;
}

ComPtr<IListService> GetListService() { return GetServiceFactory()->GetListService(); }

ComPtr<IDebugger> GetDebugger() { return GetServiceFactory()->GetDebugger(); }

ComPtr<INamedClassList> GetServiceClassList() {
  FrameState& s = State();
  // A registry once made is reused; while none could be made it stays null and the next call tries
  // again.
  if (!s.registry && s.factoryProc) {
    ComPtr<IListService> lists = GetListService();
    if (lists) s.registry = lists->NewNamedClassList(389);
  }
  return s.registry;
}

void RegisterServiceClass(const std::string& name, const ClassRef* cls) {
  if (name.empty()) return;
  ComPtr<INamedClassList> registry = GetServiceClassList();
  if (!registry) return;
  int index = registry->IndexOf(name);
  if (index >= 0)
    registry->SetClass(index, cls);
  else
    registry->Add(name, cls);
}

void RegisterServiceClassByGUID(const Guid& iid, const ClassRef* cls) {
  RegisterServiceClass(iid.ToString(), cls);
}

void UnRegisterServiceClass(const std::string& name) {
  try {
    // This lookup can throw, as when the host hands back no factory, so it sits inside the try as
    // well.
    ComPtr<INamedClassList> registry = GetServiceClassList();
    if (!registry) return;
    int index = registry->IndexOf(name);
    if (index >= 0) registry->Delete(index);
  } catch (...) {
  }
}

void UnRegisterServiceClassByGUID(const Guid& iid) { UnRegisterServiceClass(iid.ToString()); }

void AddServiceInitProc(ServiceProc proc) { AppendOnce(State().initList, proc); }

void AddServiceFinalProc(ServiceProc proc) { AppendOnce(State().finalList, proc); }

void RunServiceInitProcs() {
  FrameState& s = State();
  // With three procedures, a fourth appended by the second waits for the next run; the second
  // bound covers a list that shrinks, and indexing survives a reallocation that would break
  // iterators.
  const size_t count = s.initList.size();
  for (size_t i = 0; i < count && i < s.initList.size(); ++i) {
    ServiceProc proc = s.initList[i];
    if (!proc) continue;
    try {
      proc();
    } catch (...) {
    }
  }
}

void RunServiceFinalProcs() {
  FrameState& s = State();
  for (size_t i = s.finalList.size(); i-- > 0;) {
    // A procedure may have shortened the list, so the index is checked again before use.
    if (i >= s.finalList.size()) continue;
    ServiceProc proc = s.finalList[i];
    if (!proc) continue;
    try {
      proc();
    } catch (...) {
    }
  }
}

const ClassRef* FindServiceClass(const std::string& name, std::string& errMsg) {
  errMsg.clear();
  try {
    ComPtr<INamedClassList> registry = GetServiceClassList();
    if (!registry) {
      errMsg = kNoServiceRegistryMessage;
      return nullptr;
    }
    int index = registry->IndexOf(name);
    if (index >= 0) return registry->GetClass(index);
    errMsg = Format(kServiceNotRegisteredFmt, {name});
  } catch (const std::exception& e) {
    errMsg = e.what();
  }
  return nullptr;
}

TApplication& Application() { return g_application; }

void SetAppHandle(uintptr_t handle) {
  State().savedAppHandle = g_application.handle;
  g_application.handle = handle;
}

uintptr_t SavedAppHandle() {
  FrameState* state = g_state.load(std::memory_order_acquire);
  return state ? state->savedAppHandle : 0;
}

}  // namespace vv
