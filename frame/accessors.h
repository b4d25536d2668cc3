// Accessors of services: every service the library uses, the host's and its own,
// is reached through a routine without arguments that answers its interface.
//
// An accessor caches the interface in a process-wide variable that holds no
// reference of its own: the object lives because the host's factory holds it. The
// variable's address is registered with the factory, so that the host can set it to
// none when it ends the service; the next call then asks the factory again. A call
// whose variable is set touches the factory not at all. At unload the variables are
// dropped without a release (the factory owns the references).
//
//   ComPtr<IFoo> FooAccess() { return RaisingAccessor<IFoo>("创建...失败！"); }
#pragma once

#include <string>

#include "frame/com.h"
#include "frame/exceptions.h"

namespace vv {

namespace accessor_detail {

// The cached variable of I's accessor. Typed as IInterface* so that the factory's
// RegisterServiceVar can clear it; it always holds an I* when it is not none.
template <class I>
constinit inline IInterface* gServiceVar = nullptr;

template <class I>
void DropServiceVar() noexcept {
  gServiceVar<I> = nullptr;
}

// Fills *var, which is none: the object the factory holds for iid, or else one it
// creates under iid's service name and is then handed to hold; *var takes its iid
// interface without a reference and is registered with the factory unless the
// factory knows it already. drop runs at unload. Raises vv::Exception with
// failureMessage when the factory cannot create the service or the object lacks
// the interface, and the frame's exception when there is no factory.
void FillServiceVar(IInterface** var, void (*drop)() noexcept, const Guid& iid,
                    const char* failureMessage);

// The title followed at once by the message, through LogMsg: the one log line of a refused logging accessor.
void LogAccessorFailure(const char* logTitle, const std::string& message);

}  // namespace accessor_detail

// The accessor of I that lets every failure reach its caller: the interface, never none.
template <class I>
ComPtr<I> RaisingAccessor(const char* failureMessage) {
  IInterface*& var = accessor_detail::gServiceVar<I>;
  if (!var)
    accessor_detail::FillServiceVar(&var, &accessor_detail::DropServiceVar<I>, I::kIID,
                                    failureMessage);
  return ComPtr<I>(static_cast<I*>(var));
}

// The accessor of I that logs a failure of the general exception class as one line,
// its title followed at once by the message, and answers none; callers test for none.
template <class I>
ComPtr<I> LoggingAccessor(const char* logTitle, const char* failureMessage) {
  try {
    return RaisingAccessor<I>(failureMessage);
  } catch (const Exception& e) {
    accessor_detail::LogAccessorFailure(logTitle, e.Message());
    return nullptr;
  }
}

// service, or raises vv::Exception("宿主程序未提供" + what + "。") when the host
// answered none: an operation that cannot go on without a host service takes its
// exception path rather than calling through none.
template <class I>
ComPtr<I> Required(ComPtr<I> service, const char* what) {
  if (!service) throw Exception(std::string("宿主程序未提供") + what + "。");
  return service;
}

}  // namespace vv
