// The agent-edition manager (TDLBManager): see frame/host/dlb_mgr_intf.h.
#pragma once

#include <string>

#include "frame/business_object.h"
#include "frame/class_ref.h"
#include "frame/host/dlb_mgr_intf.h"
#include "frame/prop_info.h"

namespace vv {

class TDLBManager final : public BusinessObjectImpl<IDLBManager> {
 public:
  // Makes the error record, takes a declaration list of the declaration service's
  // and its income month. A failure is logged and stored; the object is still made.
  TDLBManager();

  ComPtr<IErrorInfo> GetErrorInfo() override { return FErrorInfo; }
  std::string GetSDYF() override { return FSDYF; }
  ComPtr<IDeclareInfos> GetDeclareInfos() override { return FDeclareInfos; }
  bool GetDLBFlag() override { return FDLBFlag; }
  int GetDLBValue() override { return FDLBValue; }
  void SetSDYF(const std::string& month) override;
  void SetDLBFlag(bool flag) override { FDLBFlag = flag; }
  void SetDLBValue(int value) override { FDLBValue = value; }
  bool GetBusy() override { return FBusy; }
  int ReSetDKDJGlobalVar(int kjywrid, bool switchPlatform, IProgressView* progress) override;
  int InitDeclareInfos() override;
  int InitKjywrInfos() override;
  int GetKJYWRIDListOfBDNsr(IStringList* list, const std::string& month) override;
  void Init() override;

  // Brings the agents without a registration serial that ask for it up to date
  // from the tax bureau, once per manager (also when it stops early). Failures are
  // logged only.
  void UpdateKjywrinfosByNet();
  // Opens month (issue month ffyf) of formCode for the current agent unless its
  // record exists: 2 when it exists, -1 when the taxpayers cannot follow the month,
  // else the declaration service's answer.
  int UpdateNsrSDYF(const std::string& month, const std::string& ffyf, const std::string& formCode);

  static constexpr auto kPublished = Publish<TBusinessObject>("TDLBManager");
  PublishedClass ClassInfo() const noexcept override { return kPublished; }

 private:
  ~TDLBManager() override = default;

  ComPtr<IErrorInfo> FErrorInfo;
  std::string FSDYF;
  ComPtr<IDeclareInfos> FDeclareInfos;
  bool FDLBFlag = false;
  int FDLBValue = 0;
  bool FBusy = false;
  bool FRefreshed = false;
};

extern const ClassRef kTDLBManagerClass;

void RegisterDLBManager();
void UnRegisterDLBManager();

}  // namespace vv
