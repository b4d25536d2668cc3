// The operations of IDKDJCompanyManager that a stand-in for the company manager does
// not offer, each answering its failure value: a stand-in derives from
// UnusedCompanyManagerOps<its base> and overrides what its tests use.
#pragma once

#include <string>

#include "frame/host/dkdj_company_mgr_intf.h"

namespace vvtest {

// Adds inert overrides on top of Base, so that a test class deriving from it writes only the calls
// it exercises. Calls that answer a pointer or a procedure give null, those that answer bool give
// false, and those that answer int give -1. Setters drop their argument, so a getter still answers
// null after its setter ran. Base must declare virtual functions with these signatures, or the
// override markers stop compilation; pure virtual functions of Base not listed here are left to
// the derived class.
template <class Base>
class UnusedCompanyManagerOps : public Base {
 public:
  template <class T>
  using ComPtr = vv::ComPtr<T>;

  ComPtr<vv::IDKDJCompanyPicker> GetCompanyPicker() override { return nullptr; }
  ComPtr<vv::IDKDJBranchSetter> GetBranchSetter() override { return nullptr; }
  ComPtr<vv::IDKDJBranchSelector> GetBranchSelector() override { return nullptr; }
  ComPtr<vv::IDKDJOperatorCollector> GetOperatorCollector() override { return nullptr; }
  ComPtr<vv::IKjywrInfos> GetAllCompanies() override { return nullptr; }
  vv::TAfterLoginProc GetAfterLoginProc() override { return nullptr; }
  void SetMutilSelector(vv::IDKDJMutilSelector*) override {}
  void SetCompanyPicker(vv::IDKDJCompanyPicker*) override {}
  void SetBranchSetter(vv::IDKDJBranchSetter*) override {}
  void SetRegisteView(vv::IDKDJRegisteView*) override {}
  void SetLoginView(vv::IDKDJLoginView*) override {}
  void SetBranchSelector(vv::IDKDJBranchSelector*) override {}
  void SetOperatorCollector(vv::IDKDJOperatorCollector*) override {}
  // The procedure is neither kept nor called, so a test that waits for it must override this.
  void SetAfterLoginProc(vv::TAfterLoginProc) override {}
  bool SystemLogin(vv::IProgressView*) override { return false; }
  bool Login(vv::IKjywrInfo*, vv::IProgressView*) override { return false; }
  bool UnRegisteCompany(vv::IKjywrInfo*) override { return false; }
  int UpdateCompanyInfo(vv::IKjywrInfo*, const std::string&, vv::IProgressView*) override { return -1; }
  void RefreshCustomedFrameInfo(vv::IKjywrInfo*) override {}
  ComPtr<vv::IDKDJRegisteInfo> NewRegisteInfo() override { return nullptr; }
  int SaveCompany(vv::IKjywrInfo*, const std::string&) override { return -1; }
  void SetWelcomeView(vv::IDKDJWelcomeView*) override {}
};

}  // namespace vvtest
