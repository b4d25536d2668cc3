/*
 * Reports the current company to the trace and prepares its income month through the host's
 * services. The month comes from the declaration service's GetSDYF and serves as caption, as
 * taxpayer filter and as key of the SB0603 record. Missing services raise, while failed loads and
 * saves answer false.
 */
#include "frame/company_summary.h"

#include <string_view>
#include <vector>

#include "frame/accessors.h"
#include "frame/error_codes.h"
#include "frame/host/required_services.h"
#include "frame/text/dates.h"
#include "frame/text/text.h"
#include "frame/trace.h"

namespace vv {

namespace {

constexpr const char* kMonthCaptionFormat = "yyyy年MM月";

const char* BoolWord(const std::string& text) {
  return text == "1" || text == "True" || text == "TRUE" || text == "true" ? "True" : "False";
}

}  // namespace

// Only the first six characters count: "20240315" is formatted from 1 March 2024, while "202413"
// fails TryEncodeDate and comes back unchanged.
std::string IncomeMonthCaption(const std::string& sdyf) {
  const std::string_view yearMonth = std::string_view(sdyf).substr(0, 6);
  TDateTime date = 0;
  if (yearMonth.size() < 6 || !IsDigits(yearMonth) ||
      !TryEncodeDate(IntOfText(yearMonth.substr(0, 4)), IntOfText(yearMonth.substr(4, 2)), 1, date))
    return sdyf;
  return RequireBaseFuncs()->FormatDate(kMonthCaptionFormat, date);
}

void TraceCurrentCompanySummary() {
  ComPtr<IKjywrInfo> agent = RequireCurrentKjywrInfo();
  const std::string month = RequireSBInfo()->GetSDYF();
  TraceSeparator();
  TraceMsg("当前企业信息:");
  TraceFmt("扣缴义务人名称：%s", {agent->GetKJYWRMC()});
  TraceFmt("扣缴义务人编码：%s", {agent->GetKJYWRBM()});
  TraceFmt("税务登记证号：%s", {agent->GetSWDJZH()});
  TraceFmt("企业ID：%d", {agent->GetKJYWRID()});
  TraceFmt("是否上市：%s", {BoolWord(agent->GetPropTextByName("SFSS"))});
  TraceFmt("是否特定行业：%s", {BoolWord(agent->GetPropTextByName("SFTDHY"))});
  TraceFmt("所得月份：%s", {IncomeMonthCaption(month)});
  TraceSeparator();
}

bool LoadIncomeMonthTaxpayers(std::string& params, IProgressView* progress, IErrorInfo* errorInfo) {
  ComPtr<ITaxNsrManager> nsr = RequireTaxNsrManager();
  auto load = [&] {
    nsr->Init();
    if (nsr->Load(params, progress) == 0) return true;
    if (errorInfo) errorInfo->Assign(nsr->GetErrorInfo().get());
    return false;
  };
  if (!load()) return false;
  // An empty list is not a failure: the month is set and the load repeated once, and a second
  // empty list still answers true.
  if (Required(nsr->GetNsrList(), "纳税人列表")->GetCount() == 0) {
    nsr->SetSDYF(RequireSBInfo()->GetSDYF());
    if (!load()) return false;
  }
  return true;
}

// All managers are collected before the first Refresh, so a missing one raises with none
// refreshed.
void RefreshDeclarationTaxItems() {
  // The further SB0603 manager is not refreshed here, so it is not asked for either.
  std::vector<ComPtr<ITaxItemManager>> managers = RequireSB0603ListManagers();
  managers.push_back(RequireSB0611TaxItemManager());
  managers.push_back(RequireSB0636TaxItemManager());
  for (const ComPtr<ITaxItemManager>& manager : managers) manager->Refresh();
}

bool OpenIncomeMonthRecord(IErrorInfo* errorInfo) {
  ComPtr<ISBInfo> sb = RequireSBInfo();
  ComPtr<IDeclareInfos> infos = Required(sb->GetDeclareInfos(), "申报信息列表");
  ComPtr<IDeclareInfo> record = infos->Lookup(sb->GetSDYF(), "SB0603");
  if (!record) {
    record = Required(infos->CreateDeclare("SB0603", 0, 1, "0", 0, 0), "申报记录");
    // A new record becomes current only after it is stored; on failure the previous current record
    // stays. errorInfo must not be null here.
    if (sb->SaveDeclare(record.get(), false, nullptr) != kResultOk) {
      errorInfo->SetError(kErrBusiness, "保存申报信息错误");
      return false;
    }
  }
  sb->SetCurrentDeclare(record.get());
  return true;
}

}  // namespace vv
