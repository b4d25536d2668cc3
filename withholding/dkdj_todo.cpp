// The manager's operations on the working month and the client's surroundings:
// changing the income month, the grid page size, counting the installed
// sub-applications, the portal mode, the platform's to-do file of the current
// agent and the filing deadline the tax bureau gives for a form (service J027).
#include <algorithm>
#include <climits>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/accessors.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "frame/host/db_intf.h"
#include "frame/host/global_access_intf.h"
#include "frame/host/required_services.h"
#include "frame/text/dates.h"
#include "frame/text/file_text.h"
#include "frame/text/format.h"
#include "frame/text/text.h"
#include "frame/trace.h"
#include "support/json.h"
#include "withholding/dkdj_mgr_impl.h"

namespace vv {

namespace {

constexpr const char* kUpdateNsrMonthFailedMsg = "更新纳税人所得月份失败！";
constexpr const char* kCreateRecordFailedMsg = "创建申报记录失败！";
constexpr const char* kChangeMonthFailedMsg = "修改系统所得月份失败！";

constexpr const char* kPageSizeSection = "SysConfig";
constexpr const char* kPageSizeIdent = "PageSize";
constexpr const char* kSysPageSizeDefault = "1000";
constexpr const char* kUserPageSizeDefault = "0";
constexpr int kDefaultPageSize = 1000;
constexpr int kNoUserPageSize = 0;
constexpr const char* kGetPageSizeName = "TDKDJManager.GetPageSize";

// Counted only while some local agent is of one of the registration types below.
constexpr std::string_view kConditionalSubAppCode = "01015300010000";
// The registration types of that rule, searched as one text.
constexpr std::string_view kConditionalRegTypes = "421、422、423、522、172, 412、410、411、413, 171、523";

// The portal's region whose starts by another program are no portal mode.
constexpr std::string_view kNoPortalRegion = "3302";
constexpr const char* kLoginKindByProgram = "1";

// The product whose platform shows the to-do list.
constexpr const char* kToDoProductCode = "97";
constexpr const char* kToDoForm = "SB0603";
constexpr const char* kToDoFolder = "TodoData";
constexpr const char* kToDoExt = ".todo";
constexpr const char* kNoDateText = "--";
constexpr const char* kSmallestStoredTime = "0001-01-01 00:00:00";
constexpr const char* kNotFilledText = "未填写";
constexpr const char* kShadeMenuPath = "ERVNU-ZIZUR2";

// The actions of the to-do entry while the new-declaration shade is not shown.
struct ToDoAction {
  const char* name;
  const char* menuPath;
};
constexpr ToDoAction kToDoActions[] = {
    {"正常工资薪金", "ERVNU-ZIZUR|QMNSGL-BBTX|QMNSGL-ZCGZXJ"},
    {"全年一次性奖金", "ERVNU-ZIZUR|QMNSGL-BBTX|QMNSGL-QNJJHS"},
    {"其他收入", "ERVNU-ZIZUR|QMNSGL-BBTX|QMNSGL-QTSRHS"},
};

// The to-do status of a declaration's states: the first row that matches
// decides; none gives -1. A row marked updated answers 1 instead of its status
// while some of the report's rows were changed.
inline constexpr int kAnyState = INT_MIN;
struct ToDoStatusRow {
  int sbbz, sbfkbz, kkfkbz;
  int status;
  bool updated;
};
constexpr ToDoStatusRow kToDoStatusTable[] = {
    {0, kAnyState, kAnyState, 0, false},
    {1, kAnyState, kAnyState, 3, true},
    {2, 3, 0, 5, false},
    {2, 3, 1, 7, false},
    {2, 3, 2, 5, false},
    {2, 3, 3, 8, false},
    {2, 3, 4, 9, false},
    {2, 3, kAnyState, -1, false},
    {2, kAnyState, kAnyState, 4, false},
    {3, kAnyState, kAnyState, 99, false},
};
constexpr int kUpdatedStatus = 1;
constexpr int kUnknownStatus = -1;

constexpr bool StateMatches(int rule, int state) { return rule == kAnyState || rule == state; }

constexpr const char* kFilingPeriodService = "J027";
constexpr const char* kNoAnswerMsg = "没有返回结果";
constexpr const char* kNoAnswerLog = "TDKDJManager.GetZQXX  没有返回结果（LResponse = nil）";
constexpr const char* kChannelFailureLog = "TDKDJManager.GetZQXX  ";
constexpr const char* kBureauDateFormat = "yyyymmdd";

// A stored page size: a whole decimal number (an optional leading "-") that fits
// an int; anything else raises EConvertError.
int PageSizeOf(const std::string& text) {
  const std::string_view digits = !text.empty() && text[0] == '-' ? std::string_view(text).substr(1) : text;
  const int value = IntOfText(text);
  // IntOfText answers 0 for a number that does not fit, so a 0 must be written as one.
  const bool zero = digits.find_first_not_of('0') == std::string_view::npos;
  if (digits.empty() || !IsDigits(digits) || (value == 0 && !zero))
    throw EConvertError(Format("页面大小[%s]不是有效的整数。", {text}));
  return value;
}

// One stored page size, read by read: a value that is no whole number (or that
// cannot be read) is logged and counts as missing.
template <class Read>
int StoredPageSize(Read&& read, int missing) {
  return RunUntraced(kGetPageSizeName, static_cast<IErrorInfo*>(nullptr), missing,
                     [&] { return PageSizeOf(read()); });
}

// The query of sql, opened; none after the user was shown why it failed.
ComPtr<IDBQuery> OpenOrShow(const std::string& sql) {
  TraceSQL(sql);
  ComPtr<IDBQuery> query = Required(RequireDBMechanism()->NewQuery(nullptr), "数据库查询");
  if (query->OpenSQL(sql)) return query;
  RequireUIManager()->ShowMessage(query->GetLastError(), 0);
  return nullptr;
}

}  // namespace

// --- the income month ---------------------------------------------------------------

int TDKDJManager::ChangeSDYF(const std::string& sdyf, const std::string& formCode) {
  return RunGuarded("TDKDJManager.ChangeSDYF", FErrorInfo, kResultFail, [&] {
    const auto fail = [&](const char* message) {
      FErrorInfo->SetError(kErrBusiness, message);
      return kResultFail;
    };
    if (SetSDYF(sdyf, formCode, "", nullptr) != kResultOk) {
      // The month has no record of the form yet: the taxpayers follow the month,
      // the record is made, and the month is tried again.
      if (RequireTaxNsrManager()->SetSDYF(sdyf) != kResultOk) return fail(kUpdateNsrMonthFailedMsg);
      if (CreateSBRecord(sdyf, formCode, 0) != kResultOk) return fail(kCreateRecordFailedMsg);
      ComPtr<IProgressView> progress = RequireUIManager()->NewProgressView();
      if (SetSDYF(sdyf, formCode, "", progress.get()) != kResultOk) return fail(kChangeMonthFailedMsg);
      // The first attempt's "no record" is answered by now.
      FErrorInfo->Clear();
    }
    RequireSBInfo()->Init();
    return kResultOk;
  });
}

int TDKDJManager::CreateSBRecord(const std::string& sdyf, const std::string& formCode, int flag) {
  ComPtr<ISBInfo> sb = RequireSBInfo();
  if (RequireSysConfig()->IsKORT()) return sb->CreateSBRecord(sdyf, flag, 0) == kResultOk ? kResultOk : kResultFail;
  ComPtr<IDeclareInfos> list = Required(sb->GetDeclareInfoList(), "申报信息列表");
  ComPtr<IDeclareInfo> record = Required(list->CreateDeclare(formCode, 0, 1, sdyf, 0, 0), "申报记录");
  return sb->SaveDeclare(record.get(), false, nullptr) == kResultOk ? kResultOk : kResultFail;
}

// --- the grid page size -----------------------------------------------------------

int TDKDJManager::GetPageSize() {
  return RunUntraced(kGetPageSizeName, static_cast<IErrorInfo*>(nullptr), kDefaultPageSize, [&] {
    ComPtr<ISubAppInfo> app = RequireSubAppInfo();
    // Each value on its own: a bad user value leaves the installation's standing.
    const int system = StoredPageSize(
        [&] { return app->ReadSysValue(kPageSizeSection, kPageSizeIdent, kSysPageSizeDefault); }, kDefaultPageSize);
    const int user = StoredPageSize(
        [&] { return app->ReadUserValue(kPageSizeSection, kPageSizeIdent, kUserPageSizeDefault); }, kNoUserPageSize);
    return user != 0 ? user : system;
  });
}

void TDKDJManager::SetPageSize(int value) {
  // The operation has no result: a write that was not kept is told through the
  // manager's error record, which holds nothing else afterwards.
  FErrorInfo->Clear();
  RunUntraced("TDKDJManager.SetPageSize", FErrorInfo, [&] {
    RequireSubAppInfo()->WriteUserValue(kPageSizeSection, kPageSizeIdent, std::to_string(value));
  });
}

// --- the client's surroundings ------------------------------------------------------

bool TDKDJManager::IsMultSubApp() {
  return RunGuarded("TDKDJManager.IsMultSubApp", static_cast<IErrorInfo*>(nullptr), false, [&] {
    std::vector<std::string> codes;
    RequirePlatformManager()->GetSubAppCodes(codes);
    const auto present = [&](std::string_view code) { return std::find(codes.begin(), codes.end(), code) != codes.end(); };
    int count = static_cast<int>(codes.size());
    for (const char* code : kDKDJSubAppCodes)
      if (present(code)) --count;
    if (present(kConditionalSubAppCode)) {
      ComPtr<IKjywrInfoManager> manager = RequireKjywrInfoManager();
      ComPtr<IKjywrInfos> agents = manager->NewKjywrInfos();
      if (manager->FindByTaxNo(agents, "", 1) != kResultOk || !agents)
        throw Exception("读取本地扣缴义务人失败。");
      bool matched = false;
      for (int i = 0; i < agents->GetCount() && !matched; ++i) {
        ComPtr<IKjywrInfo> agent = agents->Get(i);
        const std::string type = agent ? agent->GetPropTextByName("JJLX") : "";
        matched = !type.empty() && kConditionalRegTypes.find(type) != std::string_view::npos;
      }
      if (!matched) --count;
    }
    return count > 1;
  });
}

bool TDKDJManager::IsEpportalMode() {
  return RunUntraced("TDKDJManager.IsEpportalMode", static_cast<IErrorInfo*>(nullptr), false, [&] {
    ComPtr<IPlatformManager> platform = RequirePlatformManager();
    bool result = platform->IsMultiCompany();
    if (platform->GetCurrentXZQHDM().substr(0, kNoPortalRegion.size()) == kNoPortalRegion &&
        GlobalAccess()->GetLoginKind() == kLoginKindByProgram)
      result = false;
    return result;
  });
}

// --- the to-do list ---------------------------------------------------------------

void TDKDJManager::BuildToDoListJson() {
  RunGuarded("TDKDJManager.BuildToDoListJson", FErrorInfo, [&] {
    ComPtr<IPlatformManager> platform = RequirePlatformManager();
    if (platform->GetProductCode() != kToDoProductCode) return;
    ComPtr<ISBInfo> sb = RequireSBInfo();
    if (sb->GetSDYF() != sb->GetFFYF()) return;

    // The portal's current agent becomes the current company record.
    const std::string taxNo = platform->GetCurrentSWDJZH();
    ComPtr<IKjywrInfoManager> manager = RequireKjywrInfoManager();
    ComPtr<IKjywrInfos> records = manager->NewKjywrInfos();
    if (manager->FindByTaxNo(records, taxNo, 1) != kResultOk) return;
    ComPtr<IKjywrInfo> found = records ? records->GetByKey(taxNo) : nullptr;
    if (!found) throw Exception(Format("本地没有纳税人识别号[%s]的扣缴义务人。", {taxNo}));
    ComPtr<IKjywrInfo> current = RequireCurrentKjywrInfo();
    const int keptId = current->GetKJYWRID();
    current->SetKJYWRID(found->GetKJYWRID());
    if (current->LoadByKJYWRID() != kResultOk) {
      // The record keeps the data it had, so it keeps its id too.
      current->SetKJYWRID(keptId);
      ComPtr<IErrorInfo> reason = current->GetErrorInfo();
      throw Exception(reason ? reason->GetErrorMsg() : "读取扣缴义务人信息失败。");
    }

    const std::string json = DoGetToDoListJson();
    if (json.empty()) return;

    // The file's name is made of outside text: only plain names make a path.
    const std::string issueMonth = sb->GetFFYF();
    const std::string code = current->GetKJYWRBM();
    if (!IsPlainName(issueMonth) || !IsPlainName(code))
      throw Exception(Format("待办文件名不合法（所属月份[%s]，扣缴义务人编码[%s]），未写入待办文件。", {issueMonth, code}));
    const std::string folder = RequireSubAppInfo()->GetSubAppDir() + kToDoFolder;
    std::filesystem::create_directories(folder);
    SaveStringToFile(json, folder + "/" + issueMonth + "_" + code + kToDoExt);
  });
}

std::string TDKDJManager::DoGetToDoListJson() {
  return RunGuarded("TDKDJManager.DoGetToDoListJson", FErrorInfo, std::string(), [&]() -> std::string {
    const std::string bblb = kToDoForm;
    const std::string sdyf = RequireSBInfo()->GetFFYF();
    const int id = RequireCurrentKjywrInfo()->GetKJYWRID();

    Json entry = Json::object();
    entry["todo_id"] = "B2" + bblb;
    entry["todo_lx"] = "1";
    entry["todo_group"] = "QM";
    entry["systemcode"] = "B2";
    entry["title"] = "扣缴所得税报告表";
    entry["level"] = "1";
    entry["status_int"] = "0";
    entry["status_str"] = kNotFilledText;
    entry["finish_time"] = kNoDateText;
    entry["prior"] = "0";
    entry["token"] = "";
    entry["action_list"] = "";
    entry["params"] = "";

    if (CanShowVQTShade(true)) {
      entry["token"] = BuildMenuJumpParams(kShadeMenuPath, "");
    } else {
      std::string actions;
      for (const ToDoAction& action : kToDoActions)
        actions += (actions.empty() ? "" : "$") + std::string(action.name) + "=" +
                   BuildMenuJumpParams(action.menuPath, "");
      entry["action_list"] = actions;
    }

    ComPtr<IDBQuery> query = OpenOrShow(FormatSQL(
        "SELECT * FROM SBZB WHERE BBLB = %q AND SDYF=%q AND KJYWRID=%d AND SBCS IN (SELECT max(SBCS) FROM SBZB "
        "WHERE KJYWRID=%d AND SDYF=%q AND BBLB=%q GROUP BY BBLB) GROUP BY BBLB",
        {bblb, sdyf, id, id, sdyf, bblb}));
    if (!query) return "";
    if (query->RecordCount() > 0) {
      ComPtr<IDBFields> fields = query->GetFields();
      const std::optional<bool> declared = HasDeclaredPersons(bblb, sdyf);
      if (!declared) return "";
      const std::optional<int> status = GetToDoStatus(fields->FieldByName("SBBZ")->AsInteger(),
                                                      fields->FieldByName("SBFKBZ")->AsInteger(),
                                                      fields->FieldByName("KKFKBZ")->AsInteger(), sdyf, bblb);
      if (!status) return "";
      entry["level"] = *declared ? "2" : "1";
      entry["status_int"] = std::to_string(*status);
      entry["status_str"] = *declared ? DeclareStatusText(*status) : kNotFilledText;
      // A declaration without feedback has no time: none stored, or the smallest
      // one, which the store writes as a text that lies before the calendar.
      ComPtr<IDBValue> fksj = fields->FieldByName("FKSJ");
      const bool none = fksj->IsNull() || Trim(fksj->AsString()).empty() ||
                        Trim(fksj->AsString()).rfind(kSmallestStoredTime, 0) == 0;
      const TDateTime time = none ? kMinDateTime : fksj->AsDateTime();
      entry["finish_time"] = time <= kMinDateTime ? kNoDateText : FormatDateTime(kStoredDateTimeFormat, time);
    }
    Json list = Json::array();
    list.push_back(std::move(entry));
    return DumpJson(list);
  });
}

std::string TDKDJManager::BuildMenuJumpParams(const std::string& path, const std::string& funcCode) {
  ComPtr<IBaseFuncs> funcs = RequireBaseFuncs();
  std::string params;
  funcs->SetParam(params, "lookForPath", "1");
  funcs->SetParam(params, "menuPath", path);
  if (!funcCode.empty()) funcs->SetParam(params, "funccode", funcCode);
  return params;
}

std::optional<bool> TDKDJManager::HasDeclaredPersons(const std::string& bblb, const std::string& sdyf) {
  const int id = RequireCurrentKjywrInfo()->GetKJYWRID();
  ComPtr<IDBQuery> query = OpenOrShow(FormatSQL(
      "SELECT sum(RS) + 0.00 AS TOTALRS FROM SBCB WHERE BBLB=%q AND SDYF=%q AND KJYWRID=%d", {bblb, sdyf, id}));
  if (!query) return std::nullopt;
  return query->RecordCount() > 0 && query->GetFields()->FieldByName("TOTALRS")->AsInteger() > 0;
}

std::optional<bool> TDKDJManager::HasUpdatedSBCB(const std::string& sdyf, const std::string& bblb) {
  const int id = RequireCurrentKjywrInfo()->GetKJYWRID();
  ComPtr<IDBQuery> query = OpenOrShow(
      FormatSQL("SELECT GXBZ FROM SBCB WHERE BBLB=%q AND SDYF=%q AND KJYWRID=%d", {bblb, sdyf, id}));
  if (!query) return std::nullopt;
  ComPtr<IDBFields> fields = query->GetFields();
  for (int row = 0; row < query->RecordCount() && !query->Eof(); ++row, query->Next())
    if (fields->FieldByName("GXBZ")->AsInteger() == 1) return true;
  return false;
}

std::optional<int> TDKDJManager::GetToDoStatus(int sbbz, int sbfkbz, int kkfkbz, const std::string& sdyf,
                                               const std::string& bblb) {
  for (const ToDoStatusRow& row : kToDoStatusTable) {
    if (!StateMatches(row.sbbz, sbbz) || !StateMatches(row.sbfkbz, sbfkbz) || !StateMatches(row.kkfkbz, kkfkbz))
      continue;
    if (!row.updated) return row.status;
    const std::optional<bool> updated = HasUpdatedSBCB(sdyf, bblb);
    if (!updated) return std::nullopt;
    return *updated ? kUpdatedStatus : row.status;
  }
  return kUnknownStatus;
}

// --- the filing period --------------------------------------------------------------

void TDKDJManager::GetZQXX(const std::string& formCode, const std::string& period, std::string& deadline) {
  deadline.clear();
  RunGuarded("TDKDJManager.GetZQXX", FErrorInfo, [&] {
    if (formCode.empty() || period.empty()) return;

    ComPtr<IBaseFuncs> funcs = RequireBaseFuncs();
    const TDateTime start = funcs->PeriodStart(period);
    const TDateTime end = funcs->PeriodEnd(period);
    if (start == 0 || end == 0) throw Exception(Format("所属期[%s]不是有效的税款所属期。", {period}));
    Json form = Json::object();
    form["yzpzzldm"] = formCode;
    form["skssqq"] = FormatDateTime(kBureauDateFormat, start);
    form["skssqz"] = FormatDateTime(kBureauDateFormat, end);
    Json body = Json::object();
    body["swjgdm"] = RequireCurrentKjywrInfo()->GetPropTextByName("ZGSWJG");
    body["bbsqGrid"] = Json::array();
    body["bbsqGrid"].push_back(std::move(form));

    ComPtr<IJsonService> channel = RequireJsonService();
    ComPtr<IJsonRequest> request = Required(channel->NewRequest(kFilingPeriodService), "JSON请求");
    request->SetRequest(DumpJson(body));
    if (channel->Execute(request.get()) != kResultOk) {
      FErrorInfo->Assign(channel->GetLastError().get());
      LogMsg(kChannelFailureLog + FErrorInfo->GetErrorMsg());
      return;
    }

    Json answer;
    std::string error;
    if (!TryParseJson(request->GetResponse(), answer, error) || !HasJsonPath(answer, "data")) {
      FErrorInfo->SetError(kErrBusiness, kNoAnswerMsg);
      LogMsg(kNoAnswerLog);
      return;
    }
    // The last element of the form wins; a broken element fails the whole answer.
    std::string found;
    for (const Json& element : JsonArrayAt(answer, "data"))
      if (JsonTextAt(element, "yzpzzldm") == formCode) found = JsonTextAt(element, "sbqx");
    deadline = found;
  });
}

}  // namespace vv
