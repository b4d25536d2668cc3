#include "withholding/dkdj_reg_info.h"

namespace vv {

TDKDJRegInfo::TDKDJRegInfo() : FRevenueInfos(Make<TRevenueInfos>()) { Clear(); }

void TDKDJRegInfo::SetRegMode(int value) {
  FRegMode = value;
  // The list knows only the two modes it can run.
  if (value == 0 || value == 1) FRevenueInfos->SetRegMode(value);
}

void TDKDJRegInfo::Clear() {
  FRegMode = 0;
  FRevenueInfos->Clear();
  FText1.clear();
}

}  // namespace vv
