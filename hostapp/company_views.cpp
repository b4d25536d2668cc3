#include "hostapp/company_views.h"

#include <string>

#include "frame/text/text.h"

namespace vvhost {

namespace {

// The next line of in without its blanks at either end; "" at the end of the input.
std::string ReadAnswer(std::istream& in) {
  std::string line;
  if (!std::getline(in, line)) return "";
  return vv::Trim(line);
}

}  // namespace

int ScriptedRegisteView::Execute(vv::IDKDJRegisteInfo* info, ComPtr<vv::IKjywrInfo>& company) {
  Note("Execute", {info ? info->GetKJYWRBM() : "", info ? std::to_string(info->GetRegisteMode()) : ""});
  // Cleared before the queue is checked, so an exhausted script cannot leave the caller's earlier
  // company in place.
  company = nullptr;
  if (answers.empty()) return 1;
  Answer answer = answers.front();
  answers.pop_front();
  company = answer.company;
  return answer.result;
}

bool ScriptedLoginView::Execute() {
  Note("Execute");
  if (answers.empty()) return otherwise;
  const bool answer = answers.front();
  answers.pop_front();
  return answer;
}

void ScriptedMutilSelector::Execute(vv::IKjywrInfos* companies, ComPtr<vv::IKjywrInfo>& company) {
  std::vector<std::string> codes;
  for (int i = 0; companies && i < companies->GetCount(); ++i) codes.push_back(companies->Get(i)->GetKJYWRBM());
  Note("Execute", codes);
  if (answers.empty()) return;
  const int index = answers.front();
  answers.pop_front();
  // An index outside the list still uses up its answer and leaves company as the caller passed it.
  if (companies && index >= 0 && index < companies->GetCount()) company = companies->Get(index);
}

int TerminalRegisteView::Execute(vv::IDKDJRegisteInfo* info, ComPtr<vv::IKjywrInfo>& company) {
  company = nullptr;
  out_ << "没有已注册的企业。请输入要注册企业的纳税人识别号（空行取消）：" << std::flush;
  const std::string code = ReadAnswer(in_);
  out_ << "\n";
  if (code.empty() || !info || !registrar_) return 1;
  info->SetKJYWRBM(code);
  info->SetRegisteMode(0);
  // company was set to null above, so a non-null one afterwards can only come from registrar_.
  registrar_(info, company);
  return company ? 0 : 1;
}

bool TerminalLoginView::Execute() {
  out_ << "操作员登录？(y/n)：" << std::flush;
  const bool yes = vv::SameText(ReadAnswer(in_), "y");
  out_ << "\n";
  return yes;
}

void TerminalMutilSelector::Execute(vv::IKjywrInfos* companies, ComPtr<vv::IKjywrInfo>& company) {
  const int count = companies ? companies->GetCount() : 0;
  for (int i = 0; i < count; ++i) {
    ComPtr<vv::IKjywrInfo> offered = companies->Get(i);
    out_ << (i + 1) << ") " << offered->GetKJYWRBM() << " " << offered->GetKJYWRMC() << "\n";
  }
  out_ << "请选择登录的企业（1-" << count << "）：" << std::flush;
  const int choice = vv::IntOfText(ReadAnswer(in_));
  out_ << "\n";
  if (choice >= 1 && choice <= count) company = companies->Get(choice - 1);
}

void TerminalWelcomeView::Execute() { out_ << "欢迎使用。\n" << std::flush; }

}  // namespace vvhost
