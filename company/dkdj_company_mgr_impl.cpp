// The company manager's unit, construction, views and small helpers; its roads
// stand in dkdj_company_mgr_login.cpp (the login), dkdj_company_mgr_registe.cpp
// (the registration), dkdj_company_mgr_update.cpp (the company lists and the
// update) and dkdj_company_mgr_save.cpp (saving and unregistration).
#include "company/dkdj_company_mgr_impl.h"

#include <cstdint>

#include "frame/accessors.h"
#include "frame/clock.h"
#include "frame/error_info.h"
#include "frame/host/base_funcs_intf.h"
#include "frame/host/global_access_intf.h"
#include "frame/host/platform_intf.h"
#include "frame/host/required_services.h"
#include "frame/service_frame.h"
#include "frame/text/dates.h"
#include "frame/trace.h"

namespace vv {

namespace {

constexpr const char* kStartTypeKey = "STARTTYPE";

// The log texts and their first and later setter lines of each logged view.
struct ViewLines {
  const char* first;
  const char* replaced;
};
constexpr ViewLines kMutilSelectorLines = {"DKDJCompanyManager.MutilSelector 多企业管理界面初始化。",
                                           "DKDJCompanyManager.MutilSelector 多企业管理界面被重置。"};
constexpr ViewLines kCompanyPickerLines = {"DKDJCompanyManager.CompanyPicker 报验户选择器初始化。",
                                           "DKDJCompanyManager.CompanyPicker 报验户选择器被重置。"};
constexpr ViewLines kBranchSetterLines = {"DKDJCompanyManager.BranchSetter 分部门设置初始化。",
                                          "DKDJCompanyManager.BranchSetter 分部门设置被重置。"};
constexpr ViewLines kRegisteViewLines = {"DKDJCompanyManager.RegisteView 注册向导界面初始化。",
                                         "DKDJCompanyManager.RegisteView 注册向导界面被重置。"};
constexpr ViewLines kLoginViewLines = {"DKDJCompanyManager.LoginView 登录界面初始化。",
                                       "DKDJCompanyManager.LoginView 登录界面被重置。"};
constexpr ViewLines kBranchSelectorLines = {"DKDJCompanyManager.BranchSelector 分部门选择界面初始化。",
                                            "DKDJCompanyManager.BranchSelector 分部门选择界面被重置。"};
constexpr ViewLines kOperatorCollectorLines = {"DKDJCompanyManager.OperatorCollector 操作员采集界面初始化。",
                                               "DKDJCompanyManager.OperatorCollector 操作员采集界面被重置。"};

// Stores view in field with its setter's log line.
template <class V>
void SetLoggedView(ComPtr<V>& field, V* view, const ViewLines& lines) {
  // The log line has to come before the assignment, because the choice of text reads the view
  // still held in field. Setting null over a view logs the later text and empties the field, so
  // the next view set logs the first text again.
  LogMsg(field ? lines.replaced : lines.first);
  field = view;
}

}  // namespace

// --- the service unit ----------------------------------------------------------------

const ClassRef kTDKDJCompanyManagerClass = MakeClassRef<TDKDJCompanyManager>();

// The registry is given the address of the class reference, not a copy of it, so that reference
// has to be a namespace constant that lasts as long as the registration.
void RegisterDKDJCompanyManager() {
  RegisterServiceClassByGUID(IDKDJCompanyManager::kIID, &kTDKDJCompanyManagerClass);
}
// Looks the service up by the same interface id the registration used; the two calls form a pair.
void UnRegisterDKDJCompanyManager() { UnRegisterServiceClassByGUID(IDKDJCompanyManager::kIID); }

// --- construction -----------------------------------------------------------------------

TDKDJCompanyManager::TDKDJCompanyManager() {
  // This step passes a null record because it is the one that creates the record. The steps after
  // it pass FErrorInfo, so they must stay below it.
  RunUntraced("TDKDJCompanyManager.Create", static_cast<IErrorInfo*>(nullptr), [&] { FErrorInfo = NewErrorInfo(); });
  RunUntraced("TDKDJCompanyManager.Create", FErrorInfo, [&] {
    FCompanyList = RequireKjywrInfoManager()->NewKjywrInfos();
    std::string params;
    // For any other product params stays empty, and InitDKDJBaseInfo still runs with the empty
    // text.
    if (RequirePlatformManager()->GetProductCode() == kVQT2ProductCode)
      RequireBaseFuncs()->SetParam(params, kStartTypeKey, "1");
    InitDKDJBaseInfo(params);
  });
  RunUntraced("TDKDJCompanyManager.Create", FErrorInfo, [&] {
    // The helper receives a function, not a list: the companies are fetched through
    // GetAllCompanies when it asks, so it sees the cache as it is then. The function holds a plain
    // this, which keeps no reference on the manager, so it must not be called once the manager is
    // gone.
    FManagHelper = Make<TDKDJManageHelper>([this] { return GetAllCompanies(); });
    FCompanyDownLoader = Make<TDKDJCompanyDownLoader>();
    FHDXXDownloader = Make<TDKDJHdxxDownLoader>();
    FEpportalReact = std::make_unique<TEpportalReact>();
  });
  // The date-time in milliseconds (about 4e12 today) needs 64 bits; its low and
  // high halves both go into the seed.
  const auto nowMs = static_cast<uint64_t>(static_cast<int64_t>(Now() * 86400000.0));
  // mt19937 takes its seed modulo 2^32, so bits above the low 32 would be lost without the shift.
  // For 4e12 the shift yields 931, which is mixed into the low half. Without any seeding the
  // generator would give the same sequence in each run.
  FRandom.seed(static_cast<std::mt19937::result_type>(GetTickCount() ^ nowMs ^ (nowMs >> 32)));
}

void TDKDJCompanyManager::InitDKDJBaseInfo(const std::string& params) {
  RunGuarded("TDKDJCompanyManager.InitDKDJBaseInfo", FErrorInfo, [&] {
    UseClientFormatSettings();
    GlobalAccess()->InitEnv(params);
  });
}

// --- views ------------------------------------------------------------------------------

void TDKDJCompanyManager::SetMutilSelector(IDKDJMutilSelector* view) {
  // The setters of this group all go through SetLoggedView. None of them refuses null, which takes
  // the view away, so code using a view has to test its field first, as OperatorCollect does.
  SetLoggedView(FMutilSelector, view, kMutilSelectorLines);
}
void TDKDJCompanyManager::SetCompanyPicker(IDKDJCompanyPicker* view) {
  SetLoggedView(FCompanyPicker, view, kCompanyPickerLines);
}
void TDKDJCompanyManager::SetBranchSetter(IDKDJBranchSetter* view) {
  SetLoggedView(FBranchSetter, view, kBranchSetterLines);
}
void TDKDJCompanyManager::SetRegisteView(IDKDJRegisteView* view) {
  SetLoggedView(FRegisteView, view, kRegisteViewLines);
}
void TDKDJCompanyManager::SetLoginView(IDKDJLoginView* view) { SetLoggedView(FLoginView, view, kLoginViewLines); }
void TDKDJCompanyManager::SetBranchSelector(IDKDJBranchSelector* view) {
  SetLoggedView(FBranchSelector, view, kBranchSelectorLines);
}
void TDKDJCompanyManager::SetOperatorCollector(IDKDJOperatorCollector* view) {
  SetLoggedView(FOperatorCollector, view, kOperatorCollectorLines);
}

ComPtr<IDKDJRegisteInfo> TDKDJCompanyManager::NewRegisteInfo() { return Make<TDKDJRegisteInfo>(); }

// --- small helpers ----------------------------------------------------------------------------------

ComPtr<IKjywrInfo> TDKDJCompanyManager::CopyOf(IKjywrInfo* company) {
  // The copy is an object of its own. Changes made to it do not reach company, which the
  // handed-out lists share, until a caller assigns them back.
  ComPtr<IKjywrInfo> copy = Required(GlobalAccess()->NewKjywrInfo(), "扣缴义务人信息");
  copy->AssignProps(company);
  return copy;
}

int TDKDJCompanyManager::RandomBelow(int bound) {
  // Without this test a bound of 0 would ask for the range 0 to -1, which the standard
  // distribution does not allow.
  if (bound <= 0) return 0;
  // Both ends of the distribution are inclusive, hence bound - 1: a bound of 30 gives 0 to 29.
  return std::uniform_int_distribution<int>(0, bound - 1)(FRandom);
}

void TDKDJCompanyManager::TakeError(IErrorInfo* source) {
  // When either record is missing nothing is copied, and a reason already in FErrorInfo stays.
  if (source && FErrorInfo) FErrorInfo->Assign(source);
}

void TDKDJCompanyManager::Fail(const std::string& logPrefix, const char* msg) {
  // The record may be missing if its creation in the constructor failed; the log line is written
  // in either case, so the reason still leaves a trace. msg must not be null, since it is appended
  // to a string below.
  if (FErrorInfo) FErrorInfo->SetError(kErrBusiness, msg);
  LogMsg(logPrefix + msg);
}

}  // namespace vv
