// A company record as the host's company-information manager makes it, held in
// memory only: for tests that need a current company but no stored one.
#pragma once

#include <string>

#include "frame/com.h"
#include "hostapp/kjywr_info.h"

namespace vvtest {

inline vv::ComPtr<vv::IKjywrInfo> UnstoredCompany(int id, const std::string& code, const std::string& name) {
  auto info = vv::Make<vvhost::TKjywrInfo>();
  info->SetKJYWRID(id);
  info->SetKJYWRBM(code);
  info->SetSWDJZH(code);
  info->SetKJYWRMC(name);
  info->SetValid(true);
  return info;
}

}  // namespace vvtest
