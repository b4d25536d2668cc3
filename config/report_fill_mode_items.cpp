#include "config/report_fill_mode_items.h"

#include <algorithm>
#include <vector>

#include "config/report_fill_mode_xml.h"
#include "frame/exceptions.h"
#include "frame/guid.h"
#include "frame/host/global_access_intf.h"
#include "frame/host/kjywr_intf.h"
#include "frame/host/required_services.h"
#include "frame/text/format.h"
#include "frame/trace.h"

namespace vv {

namespace {

// The order of the stored list: Latin letters as their lower case, so that codes
// differing only in letter case stand next to each other for SameText to fold.
bool LessLatinText(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return LowerAscii(x) < LowerAscii(y); });
}

// The enabled list as SetEnable keeps it: sorted with Latin letter case ignored,
// without duplicates and without empty codes.
std::vector<std::string> SortedCodes(const std::string& text) {
  std::vector<std::string> codes = SplitNonEmpty(text, kEnabledCodeSeparator);
  std::stable_sort(codes.begin(), codes.end(), LessLatinText);
  auto same = [](const std::string& a, const std::string& b) { return SameText(a, b); };
  codes.erase(std::unique(codes.begin(), codes.end(), same), codes.end());
  return codes;
}

}  // namespace

// Settings are kept per agent, so the section is worked out from the agent current at the call;
// without one it raises.
std::string FillModeSection() {
  ComPtr<IKjywrInfo> agent = GetCurrentKjywrInfo();
  if (!agent) throw Exception(kNoCurrentAgentMsg);
  return kFillModeSectionPrefix + std::to_string(agent->GetKJYWRID());
}

// Text that is no GUID raises, while a missing manager comes back as null for the caller to judge:
// GetTaxItemManager raises on it, AddReport skips the report.
ComPtr<ITaxItemManager> FindTaxItemManager(const std::string& code) {
  Guid id;
  if (!TryParseGuid(code, id)) throw EConvertError("'" + code + "' is not a valid GUID value");
  return ReportManageService()->GetTaxItemManager(id);
}

// --- reports -------------------------------------------------------------------------------------

ComPtr<ITaxItemManager> TRFModeReportItem::GetTaxItemManager() {
  // Looked up on first need and then kept. A lookup that finds nothing is not remembered, so the
  // next call tries again.
  if (!FTaxItemManager) FTaxItemManager = FindTaxItemManager(FCode);
  if (!FTaxItemManager) throw Exception(Format(kNoTaxItemManagerMsg, {FName}));
  return FTaxItemManager;
}

void TRFModeReportItem::SetEnable(bool value) {
  RunGuarded("TRFModeReportItem.SetEnable", nullptr, [&] {
    // Loading and unchanged values record nothing.
    if (value == FEnable || FUpdating) {
      FEnable = value;
      return;
    }
    // The agent's list as it stands now, whoever wrote it last.
    const std::string section = FillModeSection();
    ComPtr<IUserConfig> store = RequireUserConfig();
    std::vector<std::string> codes = SortedCodes(store->ReadString(section, kEnabledSDXMIdent, ""));
    auto at = std::find_if(codes.begin(), codes.end(), [&](const std::string& c) { return SameText(c, FCode); });
    if (value && at == codes.end())
      codes.insert(std::upper_bound(codes.begin(), codes.end(), FCode, LessLatinText), FCode);
    if (!value && at != codes.end()) codes.erase(at);
    // Enable changes only once the list is written.
    store->WriteString(section, kEnabledSDXMIdent, JoinWith(codes, kEnabledCodeSeparator));
    FEnable = value;
  });
}

// The manager is handed over explicitly after the inherited copy. Asking the source for it may
// trigger its lookup, and raises when the source has none.
void TRFModeReportItem::AssignProps(IBusinessObject* source) {
  TBusinessObject::AssignProps(source);
  if (ComPtr<IRFModeReportItem> report = QueryAs<IRFModeReportItem>(source))
    SetTaxItemManager(report->GetTaxItemManager().get());
}

// --- categories ------------------------------------------------------------------------------------

bool TRFModeCategoryItem::GetEnable() {
  // Worked out afresh on each call, so it follows the reports without being told; a category
  // without reports counts as disabled.
  for (int i = 0; i < FReports->GetCount(); ++i)
    if (ComPtr<IRFModeReportItem> r = FReports->Get(i); r && r->GetEnable()) return true;
  return false;
}

void TRFModeCategoryItem::AssignProps(IBusinessObject* source) {
  TBusinessObject::AssignProps(source);
  ComPtr<IRFModeCategoryItem> category = QueryAs<IRFModeCategoryItem>(source);
  // A source that is no category contributes only what the inherited copy takes.
  if (!category) return;
  ComPtr<IRFModeReportItems> from = category->GetReports();
  for (int i = 0; from && i < from->GetCount(); ++i) {
    ComPtr<IRFModeReportItem> report = from->Get(i);
    if (!report) continue;
    // Add fills this empty reference with the new entry, which then takes over the source's
    // properties. The copies go after the reports already held here, and the source keeps its own
    // entries.
    ComPtr<IRFModeReportItem> copy;
    FReports->Add(copy);
    copy->AssignProps(report.get());
  }
}

// --- fill modes --------------------------------------------------------------------------------------

void TRepFillModeItem::GetNameByCode(const std::string& code, std::string& name) {
  name.clear();
  // The host may have put a missing entry into either list: it is passed over.
  for (int i = 0; i < FCategories->GetCount(); ++i) {
    ComPtr<IRFModeCategoryItem> category = FCategories->Get(i);
    if (!category) continue;
    // The first match in list order wins, and a category's own code is tried before its reports.
    // Reports match by their NbFuncCode, not by the code kept in the enabled list. When nothing
    // matches, the name stays empty.
    if (SameText(category->GetCode(), code)) {
      name = category->GetName();
      return;
    }
    ComPtr<IRFModeReportItems> reports = category->GetReports();
    for (int j = 0; reports && j < reports->GetCount(); ++j) {
      ComPtr<IRFModeReportItem> report = reports->Get(j);
      if (report && SameText(report->GetNbFuncCode(), code)) {
        name = report->GetName();
        return;
      }
    }
  }
}

// The converted form is what is stored, so the text set is not necessarily the text read back.
void TRepFillModeItem::SetRepFileDesc(const std::string& value) { FRepFileDesc = ConvertRepFileDesc(value); }

}  // namespace vv
