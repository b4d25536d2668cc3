// Registration information (TDKDJRegInfo, the withholding room's IDKDJRegInfo of
// frame/host/revenue_info_intf.h) and the two small holders of ISecurityInfo and
// ISwitchInfo that the host creates through the withholding-agent manager.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "frame/com.h"
#include "frame/host/dkdj_mgr_intf.h"
#include "frame/host/kjywr_intf.h"
#include "frame/host/revenue_info_intf.h"
#include "withholding/revenue_info.h"

namespace vv {

class TDKDJRegInfo final : public Implements<RefCountedObject, IDKDJRegInfo> {
 public:
  // Makes the owned revenue list (which asks the host for its error record).
  TDKDJRegInfo();

  int GetRegMode() override { return FRegMode; }
  std::string GetExtText() override { return FRevenueInfos->GetExtText(); }
  std::string GetRegFile() override { return FRevenueInfos->GetRegFile(); }
  ComPtr<IRevenueInfos> GetRevenueInfoList() override { return FRevenueInfos; }
  std::string GetText1() override { return FText1; }
  void SetRegMode(int value) override;
  void SetExtText(const std::string& value) override { FRevenueInfos->SetExtText(value); }
  void SetRegFile(const std::string& value) override { FRevenueInfos->SetRegFile(value); }
  void SetText1(const std::string& value) override { FText1 = value; }
  void Clear() override;
  bool GetFlag() override { return FFlag; }
  std::string GetText2() override { return FText2; }
  std::string GetText3() override { return FText3; }
  std::string GetText4() override { return FText4; }
  TSelectCompanyEvent GetData() override { return FData; }
  void SetFlag(bool value) override { FFlag = value; }
  void SetText2(const std::string& value) override { FText2 = value; }
  void SetText3(const std::string& value) override { FText3 = value; }
  void SetText4(const std::string& value) override { FText4 = value; }
  void SetData(TSelectCompanyEvent value) override { FData = std::move(value); }
  std::string GetText5() override { return FText5; }
  void SetText5(const std::string& value) override { FText5 = value; }

 private:
  int FRegMode = kNetworkRegMode;
  ComPtr<IRevenueInfos> FRevenueInfos;
  std::string FText1;
  bool FFlag = false;
  std::string FText2;
  std::string FText3;
  std::string FText4;
  TSelectCompanyEvent FData;
  std::string FText5;
};

class TSecurityInfo final : public Implements<RefCountedObject, ISecurityInfo> {
 public:
  std::string GetText2() override { return FText2; }
  std::string GetText3() override { return FText3; }
  std::string GetText1() override { return FText1; }
  uint64_t GetData1() override { return FData1; }
  uint64_t GetData2() override { return FData2; }
  void SetText1(const std::string& value) override { FText1 = value; }
  void SetData1(uint64_t value) override { FData1 = value; }
  void SetData2(uint64_t value) override { FData2 = value; }
  void SetText2(const std::string& value) override { FText2 = value; }
  void SetText3(const std::string& value) override { FText3 = value; }

 private:
  std::string FText1;
  uint64_t FData1 = 0;
  uint64_t FData2 = 0;
  std::string FText2;
  std::string FText3;
};

class TSwitchInfo final : public Implements<RefCountedObject, ISwitchInfo> {
 public:
  std::string GetText1() override { return FText1; }
  std::string GetText2() override { return FText2; }
  std::string GetText3() override { return FText3; }
  std::string GetText4() override { return FText4; }
  void SetText1(const std::string& value) override { FText1 = value; }
  void SetText2(const std::string& value) override { FText2 = value; }
  void SetText3(const std::string& value) override { FText3 = value; }
  void SetText4(const std::string& value) override { FText4 = value; }

 private:
  std::string FText1;
  std::string FText2;
  std::string FText3;
  std::string FText4;
};

}  // namespace vv
