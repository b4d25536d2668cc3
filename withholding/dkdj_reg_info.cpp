#include "withholding/dkdj_reg_info.h"

namespace vv {

TDKDJRegInfo::TDKDJRegInfo() : FRevenueInfos(Make<TRevenueInfos>()) { Clear(); }

void TDKDJRegInfo::SetRegMode(int value) {
  FRegMode = value;
  // The list knows only the two modes it can run.
  if (value == kNetworkRegMode || value == kMediaRegMode) FRevenueInfos->SetRegMode(value);
}

void TDKDJRegInfo::Clear() {
  FRegMode = kNetworkRegMode;
  FRevenueInfos->Clear();
  FText1.clear();
}

}  // namespace vv
