// The host's service factory and list service: the root of everything the library
// asks of its host. The factory comes from the host record found at load
// (frame/service_frame.h); it is asked for anew at every use.
#pragma once

#include <string>
#include <vector>

#include "frame/class_ref.h"
#include "frame/com.h"
#include "frame/host/debug_intf.h"

namespace vv {

// The shared value (IServiceFactory::GetSharedValues) that holds the registration
// serials of the units a unified payer pays for, joined with ",". The enterprise
// answer and the company-list download set it; the host may read it.
inline constexpr const char* kBTFDWDJXHListName = "BTFDWDJXHLIST";

// A list of names, each with one class reference: the registry of service classes.
struct INamedClassList : IInterface {
  static constexpr Guid kIID = "{48F523B4-3FE6-4274-A7C1-BE4EC9CF6FF4}"_guid;
  using Parent = IInterface;

  // The class at Index, which must be valid.
  virtual const ClassRef* GetClass(int index) = 0;
  virtual void SetClass(int index, const ClassRef* cls) = 0;
  // Appends Name with Class.
  virtual void Add(const std::string& name, const ClassRef* cls) = 0;
  // The index of Name as the list compares names, -1 when absent.
  virtual int IndexOf(const std::string& name) = 0;
  // Removes the entry at Index, which must be valid.
  virtual void Delete(int index) = 0;
};

// A list of names, each with an array of text values. Operations are added as the
// library comes to call them.
struct INamedValueList : IInterface {
  static constexpr Guid kIID = "{3101CDDD-B9B7-40AF-9CA5-559BC42E352E}"_guid;
  using Parent = IInterface;

  // Every name set from now on holds count values (the library passes 2).
  virtual void SetValueCount(int count) = 0;
  // name (letter case ignored) holds values from now on, replacing what it held;
  // values beyond the value count are dropped, missing ones are empty.
  virtual void SetValues(const std::string& name, const std::vector<std::string>& values) = 0;
  // The value at index of name; the empty text for a name never set or an index
  // outside the value count.
  virtual std::string GetValue(const std::string& name, int index) = 0;
  // Forgets name (letter case ignored) and its values; nothing for a name never set.
  virtual void Remove(const std::string& name) = 0;
  // The index of name (letter case ignored), -1 when it is not set.
  virtual int IndexOf(const std::string& name) = 0;
  // Forgets the name at index (as IndexOf answered it); nothing outside the list.
  virtual void Delete(int index) = 0;
};

// A list of texts in the order they were added; the same text may stand twice.
struct IStringList : IInterface {
  static constexpr Guid kIID = "{3B0719C4-4320-45AD-A488-920779FF9396}"_guid;
  using Parent = IInterface;

  // Appends text; answers its index.
  virtual int Add(const std::string& text) = 0;
  virtual int Count() = 0;
  // The text at index; the empty text outside the list.
  virtual std::string Get(int index) = 0;
  // The index of the first text equal to text (exact), -1 when none.
  virtual int IndexOf(const std::string& text) = 0;
};

struct IListService : IInterface {
  static constexpr Guid kIID = "{5674C3D3-36FB-4541-8F42-73A32ABB45AC}"_guid;
  using Parent = IInterface;

  // A new, empty named-class list; the library always passes 389.
  virtual ComPtr<INamedClassList> NewNamedClassList(int size) = 0;
  // A new, empty named-value list; the library always passes 389.
  virtual ComPtr<INamedValueList> NewNamedValueList(int size) = 0;
  virtual ComPtr<IStringList> NewStringList() = 0;
};

struct IServiceFactory : IInterface {
  static constexpr Guid kIID = "{B822F3A3-8EEF-4176-A790-35A9112982E5}"_guid;
  using Parent = IInterface;

  // One process-wide list of named values shared by the host and every service.
  virtual ComPtr<INamedValueList> GetSharedValues() = 0;
  virtual ComPtr<IListService> GetListService() = 0;
  virtual ComPtr<IDebugger> GetDebugger() = 0;
  virtual void SetSubAppCode(const std::string& code) = 0;
  // The service object the factory already holds for iid, or none.
  virtual ComPtr<IInterface> GetService(const Guid& iid) = 0;
  // Hands a newly created service to the factory; later GetService calls answer it.
  virtual void AddService(const Guid& iid, IInterface* obj) = 0;
  // Records the address of a cached service variable, which holds no reference, so
  // that the host can set it to none when it ends the service.
  virtual void RegisterServiceVar(IInterface** var) = 0;
  virtual bool IsServiceVarRegistered(IInterface** var) = 0;
  // Creates the object registered under Name and answers it as iid in obj; False
  // (obj none) when it cannot. Never raises.
  virtual bool CreateService(const std::string& name, const Guid& iid, ComPtr<IInterface>& obj) = 0;
  // The address of the host procedure of that name, or nullptr.
  virtual void* GetProc(const std::string& name) = 0;
};

}  // namespace vv
