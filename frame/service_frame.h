// The service frame: finding the host at load, the registry of service classes,
// the init and final procedure lists, and the application object's handle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "frame/class_ref.h"
#include "frame/com.h"
#include "frame/host/service_factory_intf.h"

namespace vv {

using ServiceProc = void (*)();

// One service unit: its register procedure enters its class under its service
// name, its unregister procedure removes that name. A unit not yet built leaves
// both empty.
struct ServiceUnit {
  const char* className;
  ServiceProc registerProc;
  ServiceProc unregisterProc;
};

// Load: looks for the host record once (by its agreed name in the platform's
// class table) and appends each unit's procedures to the two lists in table order.
void FrameLoad(const ServiceUnit* units, size_t count);
// Unload: runs the unload hooks, releases the registry, puts the saved
// application handle back when it is not 0, and ends the frame's state: both
// lists, the host's procedures and every object of frame/frame_state.h.
void FrameUnload();

// Registers fn to run once at the next unload, before the frame forgets the host
// (caches of host procedures and services use it). Repeated registrations of one
// function run it once.
void AtFrameUnload(void (*fn)());

// The host's factory, asked for anew at every call; raises vv::Exception when no
// host record was found at load or the host answers none.
ComPtr<IServiceFactory> GetServiceFactory();
// True when a valid host record was found at load.
bool ServiceFactoryAssigned();
ComPtr<IListService> GetListService();
ComPtr<IDebugger> GetDebugger();
// The class registry, made on first use with the list service (389); none when
// there is no factory.
ComPtr<INamedClassList> GetServiceClassList();

// Enters Name with Class, or replaces the class held under it; an empty Name or a
// missing registry does nothing.
void RegisterServiceClass(const std::string& name, const ClassRef* cls);
void RegisterServiceClassByGUID(const Guid& iid, const ClassRef* cls);
// Removes Name when it is registered; never raises.
void UnRegisterServiceClass(const std::string& name);
void UnRegisterServiceClassByGUID(const Guid& iid);
// Append a procedure unless it is empty or already in the list.
void AddServiceInitProc(ServiceProc proc);
void AddServiceFinalProc(ServiceProc proc);

// Runs the init procedures in list order (the count taken once), each under a
// handler that swallows every exception.
void RunServiceInitProcs();
// Runs the final procedures from last to first, each under the same handler.
void RunServiceFinalProcs();

// The class registered under Name; none with the reason in errMsg otherwise.
const ClassRef* FindServiceClass(const std::string& name, std::string& errMsg);

// The application object: the library's own record of the host's window handle.
struct TApplication {
  uintptr_t handle = 0;
};
TApplication& Application();
// Saves the current handle, then installs handle.
void SetAppHandle(uintptr_t handle);
uintptr_t SavedAppHandle();

// The message texts of the frame.
inline constexpr const char* kServiceNotRegisteredFmt = "%s服务不存在或尚未注册！";
inline constexpr const char* kNoServiceFactoryMessage = "未找到宿主程序的服务工厂，服务库无法取得宿主的服务。";
inline constexpr const char* kNoServiceRegistryMessage = "服务注册表不存在：未找到宿主程序的服务工厂。";

}  // namespace vv
