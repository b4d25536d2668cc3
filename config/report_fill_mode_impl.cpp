#include "config/report_fill_mode_impl.h"

#include <string_view>

#include "config/report_fill_mode_items.h"
#include "config/report_fill_mode_xml.h"
#include "frame/accessors.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "frame/host/global_access_intf.h"
#include "frame/host/kjywr_intf.h"
#include "frame/host/report_manage_intf.h"
#include "frame/host/required_services.h"
#include "frame/scope.h"
#include "frame/service_frame.h"
#include "frame/text/format.h"
#include "frame/text/text.h"
#include "frame/trace.h"

namespace vv {

namespace {

constexpr const char* kNoList = "NULL";
constexpr const char* kNotInited = "0";
// The two fill modes the manager knows. The one numbered kOfferedFillMode is the
// one whose reports it offers, whatever mode it is set to; a mode read that is
// neither gives way to the file's default mode.
constexpr int32_t kOtherFillMode = 1;
constexpr int32_t kOfferedFillMode = 2;
constexpr const char* kSbcbSQL = "SELECT 1 FROM SBCB WHERE KJYWRID=%d AND SDYF=%q AND SDXM=%q AND RS>0";

ComPtr<IKjywrInfo> CurrentAgent() {
  ComPtr<IKjywrInfo> agent = GetCurrentKjywrInfo();
  if (!agent) throw Exception(kNoCurrentAgentMsg);
  return agent;
}

// Runs EndUpdate of a report when the building of it ends, failed or not, so a
// report kept after a failed load still records what the host switches.
class UpdateScope {
 public:
  explicit UpdateScope(IRFModeReportItem* report) : report_(report) { report_->BeginUpdate(); }
  ~UpdateScope() { report_->EndUpdate(); }
  UpdateScope(const UpdateScope&) = delete;
  UpdateScope& operator=(const UpdateScope&) = delete;

 private:
  IRFModeReportItem* report_;
};

// Whether the host names a manager and manager bears the same name. A slot the
// host leaves empty matches nothing.
bool SameManager(ITaxItemManager* manager, const ComPtr<ITaxItemManager>& other) {
  return other && manager->GetName() == other->GetName();
}

}  // namespace

// --- the service unit ------------------------------------------------------------------------

const ClassRef kTReportFillModeManagerClass = MakeClassRef<TReportFillModeManager>();

void RegisterReportFillModeManager() {
  RegisterServiceClassByGUID(IReportFillModeManager::kIID, &kTReportFillModeManagerClass);
}
void UnRegisterReportFillModeManager() { UnRegisterServiceClassByGUID(IReportFillModeManager::kIID); }

// --- life --------------------------------------------------------------------------------------

TReportFillModeManager::TReportFillModeManager() : FFillModes(Make<TRepFillModeItems>()) {
  BuildSection("TReportFillModeManager.Create");
  LoadModeFromINI();
  LoadItemFromXML();
}

TReportFillModeManager::~TReportFillModeManager() { FFillModes->Clear(); }

void TReportFillModeManager::BuildSection(const char* step) {
  // Without a current agent the section stays empty and every later step that
  // needs it refuses.
  FSection.clear();
  RunUntraced(step, nullptr, [&] { FSection = FillModeSection(); });
}

const std::string& TReportFillModeManager::RequireSection() const {
  if (FSection.empty()) throw Exception(kNoCurrentAgentMsg);
  return FSection;
}

bool TReportFillModeManager::InEnabledList(const std::string& code) const {
  for (const std::string& listed : FEnabledList)
    if (SameText(listed, code)) return true;
  return false;
}

void TReportFillModeManager::AppendEnabled(const std::string& code) {
  // A code listed once is enough: the same report may stand in several places.
  if (!InEnabledList(code)) FEnabledList.push_back(code);
}

// --- loading ------------------------------------------------------------------------------------

void TReportFillModeManager::LoadModeFromINI() {
  RunGuarded("TReportFillModeManager.LoadModeFromINI", nullptr, [&] {
    // The mode after a load is always the offered one, whatever "MODE" holds.
    FMode = kOfferedFillMode;
    const std::string text =
        RequireUserConfig()->ReadString(RequireSection(), kEnabledSDXMIdent, kNoList);
    if (text.empty() || text == kNoList) {
      FEnabledLoaded = false;
      return;
    }
    FEnabledLoaded = true;
    FEnabledList = SplitNonEmpty(text, kEnabledCodeSeparator);
  });
}

bool TReportFillModeManager::LoadItemFromXML() {
  return RunGuarded("TReportFillModeManager.LoadItemFromXML", nullptr, false, [&] {
    const std::string section = RequireSection();
    ComPtr<IUserConfig> store = RequireUserConfig();
    // Decipher into a temporary file of the host's.
    ComPtr<IBaseFuncs> base = RequireBaseFuncs();
    const std::string source = RequireSubAppInfo()->GetDataDir() + kRepFillModeFile;
    const std::string target = base->GetTempFileName(".~tmp");
    // The deciphered copy lives only while it is read: removed when the load
    // ends, failed or not.
    TempPath plain(target);
    if (!base->DecryptFile(source, target, RequireFileKey(), 0)) {
      TraceMsg(kDecryptFailedMsg);
      throw Exception(kDecryptFailedMsg);
    }
    // The document is in memory once parsed: the plain copy goes at once.
    ComPtr<IXMLRepFillModeConfigType> config = LoadRepFillModeConfig(target);
    plain.RemoveNow();
    if (FMode != kOtherFillMode && FMode != kOfferedFillMode) FMode = config->Get_DefalutMode();
    FUniqueID = config->Get_UniqueID();
    FFillModes->Clear();
    for (int i = 0; i < config->GetCount(); ++i) {
      ComPtr<IXMLRepFillModeType> xmlMode = config->Get_RepFillMode(i);
      const int32_t modeNumber = xmlMode->Get_MODE();
      ComPtr<IRepFillModeItem> mode;
      FFillModes->Add(mode);
      mode->SetMode(modeNumber);
      mode->SetCaption(xmlMode->Get_CAPTION());
      mode->SetRepFileDesc(Trim(xmlMode->Get_RepFileDesc()));
      ComPtr<IXMLRepCategoryTypeList> xmlCategories = xmlMode->Get_RepCategory();
      for (int j = 0; j < xmlCategories->GetCount(); ++j) {
        ComPtr<IXMLRepCategoryType> xmlCategory = xmlCategories->Get_Item(j);
        // A category stays even when all its reports are left out.
        ComPtr<IRFModeCategoryItem> category;
        mode->GetCategories()->Add(category);
        category->SetName(xmlCategory->Get_CAPTION());
        category->SetCode(xmlCategory->Get_CODE());
        for (int k = 0; k < xmlCategory->GetCount(); ++k)
          AddReport(*xmlCategory->Get_Report(k), modeNumber, *category->GetReports());
      }
    }
    FCurrent = OfferedFillMode();
    FEnabledLoaded = true;
    store->WriteString(section, kEnabledSDXMIdent, JoinWith(FEnabledList, kEnabledCodeSeparator));
    if (store->ReadString(section, kSDXMInitedIdent, kNotInited) == kNotInited)
      store->WriteString(section, kSDXMInitedIdent, "1");
    return true;
  });
}

bool TReportFillModeManager::LeftOut(ITaxItemManager* manager) {
  // Tested in this order; the first that holds leaves the report out.
  if (CurrentAgent()->GetAgentOption() == 0 && SameManager(manager, GetAgentOptionTaxItemManager())) return true;
  const std::string region = RequirePlatformManager()->GetCurrentXZQHDM();
  if (std::string_view(region).substr(0, 2) == "32" && SameManager(manager, GetRegionalTaxItemManager()))
    return true;
  ComPtr<ISysConfig> switches = RequireSysConfig();
  if (!switches->SwitchTaxItemReport() && SameManager(manager, GetSwitchedTaxItemManager())) return true;
  if (!switches->SwitchMenu101_02_01_17() && SameManager(manager, GetMenuSwitchedTaxItemManager())) return true;
  return false;
}

void TReportFillModeManager::AddReport(IXMLReportType& source, int32_t fillMode, IRFModeReportItems& reports) {
  // A CLASS that is no GUID text fails the whole load.
  const std::string code = source.Get_CLASS();
  ComPtr<ITaxItemManager> manager = FindTaxItemManager(code);
  if (!manager || LeftOut(manager.get())) return;
  // Built while updating, so nothing reaches the settings store for it.
  ComPtr<IRFModeReportItem> report;
  reports.Add(report);
  UpdateScope updating(report.get());
  report->SetName(manager->GetName());
  report->SetCode(code);
  report->SetEnable(XmlFlag(source.Get_ENABLE()));
  report->SetIsMust(XmlFlag(source.Get_ISMUST()));
  report->SetNbFuncCode(source.Get_NbFuncCode());
  report->SetTaxItemManager(manager.get());
  if (report->GetIsMust()) {
    report->SetEnable(true);
  } else if (fillMode == kOfferedFillMode) {
    if (FEnabledLoaded) report->SetEnable(InEnabledList(code));
    else if (report->GetEnable()) AppendEnabled(code);
  }
  LoadItemFromDKDJData(report.get());
}

void TReportFillModeManager::LoadItemFromDKDJData(IRFModeReportItem* report) {
  RunGuarded("TReportFillModeManager.LoadItemFromDKDJData", nullptr, [&] {
    // Only before the agent's first seeding, and only for reports still off.
    if (report->GetEnable()) return;
    if (RequireUserConfig()->ReadString(RequireSection(), kSDXMInitedIdent, kNotInited) !=
        kNotInited)
      return;
    const int agentId = CurrentAgent()->GetKJYWRID();
    const std::string item = report->GetTaxItemManager()->GetSDXM();
    ComPtr<IDBMechanism> db = RequireDBMechanism();
    for (const std::string& month : NonBlankLines(RequireSBInfo()->GetMonths("yyyyMM", true))) {
      ComPtr<IDBQuery> query = db->NewQuery(nullptr);
      query->SetSQL(FormatSQL(kSbcbSQL, {agentId, month, item}));
      if (!query->Open()) {
        LogMsg(kErrDatabaseMsg);
        return;
      }
      // One month with people is enough.
      if (query->RecordCount() > 0) {
        report->SetEnable(true);
        AppendEnabled(report->GetCode());
        return;
      }
    }
  });
}

ComPtr<IRepFillModeItem> TReportFillModeManager::OfferedFillMode() {
  ComPtr<IRepFillModeItem> mode = FFillModes->FindByMode(kOfferedFillMode);
  if (!mode) throw Exception(Format(kNoFillModeMsg, {kOfferedFillMode}));
  return mode;
}

// --- the host's operations -----------------------------------------------------------------------

void TReportFillModeManager::GetCategories(ComPtr<IRFModeCategoryItems>& items) {
  items = FCurrent ? FCurrent->GetCategories() : nullptr;
}

void TReportFillModeManager::GetNameByCode(const std::string& code, std::string& name) {
  name.clear();
  if (FCurrent) FCurrent->GetNameByCode(code, name);
}

void TReportFillModeManager::SetFillMode(int32_t mode) {
  RunGuarded("TReportFillModeManager.SetFillMode", nullptr, [&] {
    FSection = FillModeSection();
    // The offered fill mode is current whatever mode is asked for.
    FCurrent = OfferedFillMode();
    FMode = mode;
    RequireUserConfig()->WriteString(FSection, kModeIdent, std::to_string(mode));
  });
}

void TReportFillModeManager::CheckFillMode() {
  RunGuarded("TReportFillModeManager.CheckFillMode", nullptr, [&] { SetFillMode(kOfferedFillMode); });
}

void TReportFillModeManager::Reload() {
  BuildSection("TReportFillModeManager.Reload");
  FEnabledList.clear();
  // What was built for the agent before must not stay current for another one
  // when this load fails.
  FFillModes->Clear();
  FCurrent = nullptr;
  LoadModeFromINI();
  LoadItemFromXML();
  CheckFillMode();
}

void TReportFillModeManager::NewCategoryItems(ComPtr<IRFModeCategoryItems>& items) {
  items = Make<TRFModeCategoryItems>();
}

}  // namespace vv
