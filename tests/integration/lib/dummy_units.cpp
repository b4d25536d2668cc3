// Service units of the test library: they register dummy classes and tell the
// host's debugger when each procedure runs, so that tests see the order. The
// fourth unit raises; the fifth registers the first name again with another class.
// An instance of the after-raise class hands itself to the factory and caches
// itself in a variable of this library, as the accessors cache host services.
#include <string>

#include "frame/service_frame.h"
#include "library/service_units.h"
#include "tests/integration/lib/dummy_units.h"

namespace {

struct IDummy : vv::IInterface {
  static constexpr vv::Guid kIID = "{11111111-0000-0000-0000-0000000000FF}"_guid;
  using Parent = vv::IInterface;
};

class DummyService final : public vv::Implements<vv::RefCountedObject, IDummy> {};

vv::ComPtr<vv::IInterface> CreateDummy() { return vv::MakeUnknown<DummyService>(); }

vv::IInterface* g_cachedDummy = nullptr;

vv::ComPtr<vv::IInterface> CreateHeldDummy() {
  vv::ComPtr<vv::IInterface> obj = CreateDummy();
  vv::ComPtr<vv::IServiceFactory> factory = vv::GetServiceFactory();
  factory->AddService(IDummy::kIID, obj.get());
  factory->RegisterServiceVar(&g_cachedDummy);
  g_cachedDummy = obj.get();
  return obj;
}

const vv::ClassRef kFirst{"TDummyFirst", &CreateDummy, nullptr};
const vv::ClassRef kSecond{"TDummySecond", &CreateDummy, nullptr};
const vv::ClassRef kAfterRaise{"TDummyAfterRaise", &CreateHeldDummy, nullptr};
const vv::ClassRef kFirstAgain{"TDummyFirstAgain", &CreateDummy, nullptr};

void Tell(const std::string& what) {
  try {
    vv::GetDebugger()->Log(what, "", 0);
  } catch (...) {
  }
}

void RegisterFirst() { Tell("register first"); vv::RegisterServiceClass(vvtest::kDummyFirst, &kFirst); }
void UnregisterFirst() { Tell("unregister first"); vv::UnRegisterServiceClass(vvtest::kDummyFirst); }
void RegisterSecond() { Tell("register second"); vv::RegisterServiceClass(vvtest::kDummySecond, &kSecond); }
void UnregisterSecond() { Tell("unregister second"); vv::UnRegisterServiceClass(vvtest::kDummySecond); }
void RegisterRaising() { Tell("register raising"); throw vv::Exception("register failed"); }
void UnregisterRaising() { Tell("unregister raising"); throw vv::Exception("unregister failed"); }
void RegisterAfterRaise() {
  Tell("register after raise");
  vv::RegisterServiceClass(vvtest::kDummyAfterRaise, &kAfterRaise);
}
void UnregisterAfterRaise() {
  Tell("unregister after raise");
  vv::UnRegisterServiceClass(vvtest::kDummyAfterRaise);
}
void RegisterFirstAgain() {
  Tell("register first again");
  vv::RegisterServiceClass(vvtest::kDummyFirst, &kFirstAgain);
}

}  // namespace

namespace vv {

const ServiceUnit kServiceUnits[] = {
    {"TDummyFirst", &RegisterFirst, &UnregisterFirst},
    {"TDummySecond", &RegisterSecond, &UnregisterSecond},
    {"TDummyUnbuilt", nullptr, nullptr},
    {"TDummyRaising", &RegisterRaising, &UnregisterRaising},
    {"TDummyAfterRaise", &RegisterAfterRaise, &UnregisterAfterRaise},
    {"TDummyFirstAgain", &RegisterFirstAgain, nullptr},
};

const size_t kServiceUnitCount = sizeof kServiceUnits / sizeof kServiceUnits[0];

}  // namespace vv
