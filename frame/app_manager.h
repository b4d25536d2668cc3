// The application-manager base: the error record the host reads first, the
// application flag, and the three sub-application operations, which answer 0 here.
//
// TAppManagerImpl<I> implements IAppManager's operations for any interface I that
// derives from IAppManager, so that a manager's own interface (IDKDJManager) adds
// its operations after IAppManager's without a second IAppManager:
//
//   class TDKDJManager : public TAppManagerImpl<IDKDJManager> { ... };
#pragma once

#include <string>
#include <type_traits>

#include "frame/app_manager_intf.h"
#include "frame/business_object.h"
#include "frame/error_info.h"
#include "frame/trace.h"

namespace vv {

template <class I>
class TAppManagerImpl : public Implements<TBusinessObject, I> {
  static_assert(std::is_base_of_v<IAppManager, I>, "an application manager implements IAppManager");

 public:
  static constexpr PropTable<0> kPublished{"TAppManager", {}};
  PublishedClass ClassInfo() const noexcept override { return kPublished; }

  TAppManagerImpl() : FErrorInfo(NewErrorInfo()) {}

  ComPtr<IErrorInfo> GetErrorInfo() override { return FErrorInfo; }
  int InitSubApp(const std::string&, IProgressView*) override {
    return RunGuarded("TAppManager.InitSubApp", FErrorInfo, -1, [] { return 0; });
  }
  int ShowFrmView(int, IInterface*) override {
    return RunGuarded("TAppManager.ShowFrmView", FErrorInfo, -1, [] { return 0; });
  }
  int FreeDLLProc() override {
    return RunGuarded("TAppManager.FreeDLLProc", FErrorInfo, -1, [] { return 0; });
  }
  bool GetAppFlag() final { return FAppFlag; }
  void SetAppFlag(bool value) final { FAppFlag = value; }

 protected:
  ~TAppManagerImpl() override = default;

  bool FAppFlag = true;
  ComPtr<IErrorInfo> FErrorInfo;
};

// The base as the host may see it on its own: IAppManager alone.
class TAppManager final : public TAppManagerImpl<IAppManager> {};

}  // namespace vv
