// The component core: interfaces identified by GUIDs, intrusive reference counts,
// ComPtr, and one helper that answers QueryInterface for a list of interfaces.
//
// An interface is an abstract struct deriving from IInterface (directly or through
// its parent interface). It names its identifier and its parent:
//
//   struct IFoo : IInterface {
//     static constexpr Guid kIID = "{...}"_guid;
//     using Parent = IInterface;
//     virtual int GetBar() = 0;
//   };
//
// A class implements interfaces through Implements<Base, I...>, where Base is
// RefCountedObject or another class built that way, and is made with Make<T>().
#pragma once

#include <atomic>
#include <tuple>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "frame/exceptions.h"
#include "frame/guid.h"

namespace vv {

using HResult = int32_t;
inline constexpr HResult kS_OK = 0;
inline constexpr HResult kE_NOINTERFACE = static_cast<HResult>(0x80004002u);
inline constexpr HResult kE_POINTER = static_cast<HResult>(0x80004003u);

struct IInterface {
  static constexpr Guid kIID = "{00000000-0000-0000-C000-000000000046}"_guid;

  // Answers kS_OK and the interface, with a reference the caller owns, in *obj
  // when the object implements iid; else kE_NOINTERFACE and nullptr.
  virtual HResult QueryInterface(const Guid& iid, void** obj) noexcept = 0;
  // Both answer the new count.
  virtual int32_t AddRef() noexcept = 0;
  virtual int32_t Release() noexcept = 0;

 protected:
  ~IInterface() = default;
};

// Intrusive smart pointer: copying adds a reference, assignment counts the new
// interface before it releases the old one, destruction releases.
template <class T>
class ComPtr {
 public:
  ComPtr() noexcept = default;
  ComPtr(std::nullptr_t) noexcept {}
  // Takes a new reference to p.
  ComPtr(T* p) noexcept : p_(p) {
    if (p_) p_->AddRef();
  }
  ComPtr(const ComPtr& o) noexcept : ComPtr(o.p_) {}
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  ComPtr(const ComPtr<U>& o) noexcept : ComPtr(static_cast<T*>(o.get())) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  ComPtr(ComPtr<U>&& o) noexcept : p_(static_cast<T*>(o.Detach())) {}
  ~ComPtr() { Reset(); }

  ComPtr& operator=(const ComPtr& o) noexcept {
    Assign(o.p_);
    return *this;
  }
  ComPtr& operator=(ComPtr&& o) noexcept {
    if (this != &o) {
      T* old = std::exchange(p_, std::exchange(o.p_, nullptr));
      if (old) old->Release();
    }
    return *this;
  }
  ComPtr& operator=(T* p) noexcept {
    Assign(p);
    return *this;
  }
  ComPtr& operator=(std::nullptr_t) noexcept {
    Reset();
    return *this;
  }

  T* get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  T& operator*() const noexcept { return *p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }

  void Reset() noexcept {
    if (T* old = std::exchange(p_, nullptr)) old->Release();
  }
  // Adopts a reference the caller already owns.
  static ComPtr Attach(T* p) noexcept {
    ComPtr r;
    r.p_ = p;
    return r;
  }
  // Gives up the reference without releasing it.
  T* Detach() noexcept { return std::exchange(p_, nullptr); }
  // Releases the current interface and answers the address of the empty pointer,
  // for the out arguments of C-level procedures.
  T** Put() noexcept {
    Reset();
    return &p_;
  }
  void** PutVoid() noexcept { return reinterpret_cast<void**>(Put()); }

  // The object's interface U, or none.
  template <class U>
  ComPtr<U> As() const noexcept {
    ComPtr<U> r;
    if (p_) p_->QueryInterface(U::kIID, r.PutVoid());
    return r;
  }

  friend bool operator==(const ComPtr& a, const ComPtr& b) noexcept { return a.p_ == b.p_; }
  friend bool operator==(const ComPtr& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

 private:
  void Assign(T* p) noexcept {
    if (p) p->AddRef();
    T* old = std::exchange(p_, p);
    if (old) old->Release();
  }

  T* p_ = nullptr;
};

// The object's interface U through QueryInterface, or none.
template <class U, class T>
ComPtr<U> QueryAs(T* p) noexcept {
  ComPtr<U> r;
  if (p) p->QueryInterface(U::kIID, r.PutVoid());
  return r;
}

// Reference counting with the life cycle of the platform's interfaced objects: the
// count is 1 while the constructor runs (so that references the constructor hands
// out and drops do not free the object), drops to 0 when Make<T>() has built the
// object, and the object deletes itself when the count returns to 0.
class RefCountedObject {
 public:
  RefCountedObject(const RefCountedObject&) = delete;
  RefCountedObject& operator=(const RefCountedObject&) = delete;

  int32_t RefCount() const noexcept { return refCount_.load(); }

  // Destroys an object that no interface references. A referenced object raises
  // EInvalidPointer and stays alive.
  void Free();

 protected:
  RefCountedObject() = default;
  virtual ~RefCountedObject() = default;

  int32_t DoAddRef() noexcept { return ++refCount_; }
  int32_t DoRelease() noexcept {
    int32_t n = --refCount_;
    if (n == 0) delete this;
    return n;
  }

 private:
  template <class T, class... A>
  friend ComPtr<T> Make(A&&... args);
  template <class T, class... A>
  friend T* MakeRaw(A&&... args);

  std::atomic<int32_t> refCount_{1};
};

// Builds T and answers it with the caller's reference: a new object stands at 0
// and this first reference makes it 1.
template <class T, class... A>
T* MakeRaw(A&&... args) {
  T* p = new T(std::forward<A>(args)...);
  static_cast<RefCountedObject*>(p)->refCount_.fetch_sub(1);
  return p;
}

template <class T, class... A>
ComPtr<T> Make(A&&... args) {
  return ComPtr<T>(MakeRaw<T>(std::forward<A>(args)...));
}

// Builds T and answers it as its first interface, the form class references use.
template <class T, class... A>
ComPtr<IInterface> MakeUnknown(A&&... args) {
  return ComPtr<IInterface>(MakeRaw<T>(std::forward<A>(args)...)->Unknown());
}

namespace com_detail {

// Walks I's parent chain; answers `self` as the matching interface, or nullptr.
template <class I>
void* MatchChain(I* self, const Guid& iid) noexcept {
  if (iid == I::kIID) return self;
  if constexpr (!std::is_same_v<I, IInterface>) {
    using P = typename I::Parent;
    return MatchChain<P>(static_cast<P*>(self), iid);
  } else {
    return nullptr;
  }
}

}  // namespace com_detail

// Implements<Base, I...>: Base's interfaces plus I..., with one QueryInterface that
// walks each interface's parent chain, and AddRef/Release on the object's count.
template <class Base, class... Is>
class Implements : public Base, public Is... {
 public:
  using Base::Base;

  HResult QueryInterface(const Guid& iid, void** obj) noexcept override {
    if (!obj) return kE_POINTER;
    *obj = nullptr;
    void* found = nullptr;
    ((found = found ? found : com_detail::MatchChain<Is>(static_cast<Is*>(this), iid)), ...);
    if (found) {
      AddRef();
      *obj = found;
      return kS_OK;
    }
    if constexpr (std::is_base_of_v<IInterface, Base>) return Base::QueryInterface(iid, obj);
    return kE_NOINTERFACE;
  }
  int32_t AddRef() noexcept override { return this->DoAddRef(); }
  int32_t Release() noexcept override { return this->DoRelease(); }

  // The object as its first interface: the IInterface through which a class
  // reference hands a new instance out.
  IInterface* Unknown() noexcept {
    using First = std::tuple_element_t<0, std::tuple<Is...>>;
    return static_cast<IInterface*>(static_cast<First*>(this));
  }
};

}  // namespace vv
