// The host's terminal views of the company subsystem, on string streams: what
// they ask and what the answers make of the call.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "hostapp/company_views.h"
#include "hostapp/kjywr_info.h"

namespace {

using vv::ComPtr;

// Each company's local reference goes at the end of its loop pass, so the list has to hold one of
// its own. The order matters: 91A is offered as number 1 and 91B as number 2.
ComPtr<vvhost::TKjywrInfos> TwoCompanies() {
  ComPtr<vvhost::TKjywrInfos> list = vv::Make<vvhost::TKjywrInfos>();
  for (const char* code : {"91A", "91B"}) {
    ComPtr<vv::IKjywrInfo> c = vv::Make<vvhost::TKjywrInfo>();
    c->SetKJYWRBM(code);
    c->SetKJYWRMC(std::string("企业") + code);
    list->Add(c.get());
  }
  return list;
}

// Numbers count from 1 and blanks around them are accepted. A number past the end, a word and an
// exhausted stream all leave chosen null.
TEST(TerminalViews, Selector_TheNumberChosenPicksTheCompany_AnythingElseNone) {
  struct Case {
    const char* input;
    const char* expected;  // "" for none
  } cases[] = {{"2\n", "91B"}, {" 1 \n", "91A"}, {"3\n", ""}, {"x\n", ""}, {"", ""}};
  for (const Case& c : cases) {
    std::istringstream in(c.input);
    std::ostringstream out;
    ComPtr<vv::IKjywrInfo> chosen;
    // The list is a temporary that ends with this statement, so chosen must keep the company alive
    // by itself.
    vv::Make<vvhost::TerminalMutilSelector>(in, out)->Execute(TwoCompanies().get(), chosen);
    EXPECT_EQ(chosen ? chosen->GetKJYWRBM() : "", c.expected) << c.input;
    EXPECT_NE(out.str().find("2) 91B 企业91B"), std::string::npos);
  }
}

TEST(TerminalViews, Registration_TheNumberEnteredIsRegistered_AnEmptyLineCancels) {
  int registrations = 0;
  // Takes the place of the registration: it counts its calls and copies the code it finds in info,
  // so the company shows what the view read from the stream.
  auto registrar = [&](vv::IDKDJRegisteInfo* info, ComPtr<vv::IKjywrInfo>& company) {
    ++registrations;
    company = vv::Make<vvhost::TKjywrInfo>();
    company->SetKJYWRBM(info->GetKJYWRBM());
  };
  std::ostringstream out;
  std::istringstream entered("91NEW\n"), empty("\n");
  ComPtr<vv::IKjywrInfo> company;
  ComPtr<vvhost::TerminalRegisteView> view = vv::Make<vvhost::TerminalRegisteView>(entered, out, registrar);
  struct Info final : vv::Implements<vv::RefCountedObject, vv::IDKDJRegisteInfo> {
    std::string code;
    // Starts at 9 so that the 0 checked after Execute must have been written by the view.
    uint8_t mode = 9;
    std::string GetKJYWRBM() override { return code; }
    std::string GetKJYWRMC() override { return ""; }
    std::string GetPassword() override { return ""; }
    bool GetOnlineRegiste() override { return true; }
    uint8_t GetRegisteMode() override { return mode; }
    std::string GetParam() override { return ""; }
    void SetKJYWRBM(const std::string& v) override { code = v; }
    void SetKJYWRMC(const std::string&) override {}
    void SetPassword(const std::string&) override {}
    void SetOnlineRegiste(bool) override {}
    void SetRegisteMode(uint8_t v) override { mode = v; }
    void SetParam(const std::string&) override {}
    void Clear() override {}
    bool Verify(std::string&) override { return true; }
  };
  ComPtr<Info> info = vv::Make<Info>();
  EXPECT_EQ(view->Execute(info.get(), company), 0);
  ASSERT_TRUE(company);
  EXPECT_EQ(company->GetKJYWRBM(), "91NEW");
  EXPECT_EQ(info->mode, 0);
  // company still holds 91NEW here; a cancel has to answer 1, clear it and leave the registrar
  // uncalled.
  EXPECT_EQ(vv::Make<vvhost::TerminalRegisteView>(empty, out, registrar)->Execute(info.get(), company), 1);
  EXPECT_FALSE(company);
  EXPECT_EQ(registrations, 1);
}

}  // namespace
