// A guard that frees an object when the last reference to it goes: for objects
// that are not reference-counted themselves but must live exactly as long as an
// interface reference held somewhere.
#pragma once

#include <memory>

#include "frame/com.h"

namespace vv {

// The guard's own interface; it has no operations beyond IInterface.
struct ILocalVarObject : IInterface {
  static constexpr Guid kIID = "{DF8CE9D7-266B-457C-BE9E-BAE5208D6B03}"_guid;
  using Parent = IInterface;
};

// Owns one object and frees it when the holder's count returns to 0.
class TLocalVarObject final : public Implements<RefCountedObject, ILocalVarObject> {
 public:
  using Owned = std::unique_ptr<void, void (*)(void*)>;
  explicit TLocalVarObject(Owned object) : object_(std::move(object)) {}

 private:
  Owned object_;
};

// variable receives object, and guard a new TLocalVarObject that owns it: object
// lives until the last reference to guard (or to a copy of it) goes.
template <class T>
void MakeLocalVar(std::unique_ptr<T> object, T*& variable, ComPtr<IInterface>& guard) {
  variable = object.get();
  TLocalVarObject::Owned owned(object.release(), [](void* p) { delete static_cast<T*>(p); });
  guard = Make<TLocalVarObject>(std::move(owned));
}

}  // namespace vv
