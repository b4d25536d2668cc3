/*
 * Brings a company's approved information up to date, over the network or from a media file. Each
 * step runs in RunGuarded and shares FErrorInfo: the step that fails leaves the reason there, and
 * its callers mostly just hand the failure result up. On the network road GetGzXX lists the stored
 * digests, the service is asked, and PhraseRequest passes the answer to DealWithQyxx, then
 * DealWithGzxx, then has the code dictionary reloaded. On the media road the manager does the work
 * on the current company, so that company is lent to info and restored afterwards.
 */
#include "company/dkdj_hdxx_download_impl.h"

#include <cstdint>
#include <string>

#include "company/dkdj_company_download_impl.h"
#include "frame/accessors.h"
#include "frame/clock.h"
#include "frame/db_transaction.h"
#include "frame/error_codes.h"
#include "frame/error_info.h"
#include "frame/host/dkdj_mgr_intf.h"
#include "frame/host/global_access_intf.h"
#include "frame/host/required_services.h"
#include "frame/host/revenue_info_intf.h"
#include "frame/progress_view.h"
#include "frame/scope.h"
#include "frame/text/text.h"
#include "frame/trace.h"
#include "frame/usage_stats.h"

namespace vv {

namespace {

constexpr const char* kDownloadProgressText = "正在下载核定信息";
constexpr const char* kImportProgressText = "正在导入介质文件";
constexpr const char* kProgressCaption = "进度";
constexpr const char* kWithholdingManagerName = "代扣代缴管理接口";

constexpr const char* kSelectGroupsSQL = "SELECT LXID, MD5BM FROM PZB_NEW WHERE KJYWRID =:KJYWRID";
// Only the row count of this query is used, to choose between the two statements below; no column
// is read.
constexpr const char* kSelectGroupSQL = "SELECT * FROM PZB_NEW WHERE KJYWRID=:KJYWRID AND LXID=:LXID";
// Insert and update name the same five parameters, so SaveGzxx binds one list for either. A
// parameter added to one must be added to the other.
constexpr const char* kInsertGroupSQL =
    "INSERT INTO PZB_NEW(GZXX,MD5BM,KJYWRID,LXID,GXSJ) VALUES(:GZXX,:MD5BM,:KJYWRID,:LXID,:GXSJ)";
constexpr const char* kUpdateGroupSQL =
    "UPDATE PZB_NEW SET GZXX=:GZXX,MD5BM=:MD5BM,GXSJ=:GXSJ WHERE KJYWRID=:KJYWRID AND LXID=:LXID";

// Turns a null info into an exception, which the RunGuarded around the caller makes a failure
// result.
IKjywrInfo* RequiredInfo(IKjywrInfo* info) {
  if (!info) throw Exception("未传入企业信息。");
  return info;
}

}  // namespace

TDKDJHdxxDownLoader::TDKDJHdxxDownLoader() : FErrorInfo(NewErrorInfo()) {}

int TDKDJHdxxDownLoader::DoDownLoad(IKjywrInfo* info, IProgressView* progress) {
  const uint32_t start = GetTickCount();
  const int result = RunGuarded("TDKDJHdxxDownLoader.DoDownLoad", FErrorInfo, kResultFail, [&] {
    // A reason of an earlier call never stands beside this one's result.
    FErrorInfo->Clear();
    ComPtr<IProgressView> view = ProgressOrDefault(progress);
    view->Start(kDownloadProgressText, 100, kProgressCaption);
    // Made before info is checked, so the started view is also ended when a null info raises or a
    // later step returns early.
    ProgressGuard finish(view);
    RequiredInfo(info);

    Json groups;
    // Runs before the current company is touched, so a failed query has nothing to restore.
    if (GetGzXX(info, groups) != 0) return kResultFail;

    // The current company carries the company's number while the request runs;
    // before the first registration there is none to carry it.
    ComPtr<IKjywrInfo> current = GetCurrentKjywrInfo();
    std::string keptSWDJZH, keptKJYWRBM;
    if (current) {
      keptSWDJZH = current->GetSWDJZH();
      keptKJYWRBM = current->GetKJYWRBM();
      const std::string code = info->GetKJYWRBM();
      // Both numbers take info's KJYWRBM: with SWDJZH "A" and KJYWRBM "B" in the current company
      // and "C" in info, the request runs under "C" and "C", and "A" and "B" return afterwards.
      current->SetSWDJZH(code);
      current->SetKJYWRBM(code);
    }
    // Runs when the lambda ends, thus after PhraseRequest: the current company still carries
    // info's code while the answer is being stored.
    ScopeExit restore("TDKDJHdxxDownLoader.DoDownLoad", [&] {
      if (!current) return;
      current->SetSWDJZH(keptSWDJZH);
      current->SetKJYWRBM(keptKJYWRBM);
    });

    Json body = Json::object();
    body["djxh"] = info->GetDJXH();
    body["swjgdm"] = info->GetPropTextByName("ZGSWJG");
    body["hqkzxx"] = "Y";
    body["gzwjLb"] = groups;
    ComPtr<IJsonService> channel = RequireJsonService();
    ComPtr<IJsonRequest> request = Required(channel->NewRequest(kServiceHdxx), "JSON请求");
    request->SetRequest(DumpJson(body));
    // Any result but success is a failure: an answer that came with one is not trusted.
    if (channel->Execute(request.get()) != 0) {
      // Copies the channel's reason, since callers read the downloader's own error record.
      FErrorInfo->Assign(channel->GetLastError().get());
      return kResultFail;
    }
    return PhraseRequest(request.get(), info) == 0 ? kResultOk : kResultFail;
  });
  // Stands outside the guarded body, so failed calls are timed as well.
  RecordElapsed("TDKDJHdxxDownLoader.RecordElapsed", kHdxxNetStat, start);
  return result;
}

int TDKDJHdxxDownLoader::GetGzXX(IKjywrInfo* info, Json& groups) {
  return RunGuarded("TDKDJHdxxDownLoader.GetGzXX", FErrorInfo, kResultFail, [&] {
    ComPtr<IDBQuery> query = Required(RequireDBMechanism()->NewQuery(nullptr), "数据库查询");
    query->SetSQL(kSelectGroupsSQL);
    ComPtr<IDBParams> params = query->GetParams();
    params->Clear();
    params->Add("KJYWRID", kDBTypeInteger, int64_t{RequiredInfo(info)->GetKJYWRID()});
    if (!query->Open()) {
      FErrorInfo->SetError(kErrDatabase, kErrDatabaseMsg);
      return kResultFail;
    }
    // Set only once the query is open: a failed open leaves groups as passed in, and a company
    // with no stored rows yields an empty array, not a JSON null.
    groups = Json::array();
    ComPtr<IDBFields> fields = query->GetFields();
    for (query->First(); !query->Eof(); query->Next()) {
      Json group = Json::object();
      group["name"] = fields->FieldByName("LXID")->AsWideString();
      group["md5"] = fields->FieldByName("MD5BM")->AsWideString();
      groups.push_back(std::move(group));
    }
    return kResultOk;
  });
}

int TDKDJHdxxDownLoader::PhraseRequest(IJsonRequest* request, IKjywrInfo* info) {
  return RunGuarded("TDKDJHdxxDownLoader.PhraseRequest", FErrorInfo, kResultFail, [&] {
    const std::string text = request->GetResponse();
    if (text.empty()) {
      LogMsg(std::string("[TDKDJHdxxDownLoader.PhraseRequest]") + kHdxxBadAnswerLog);
      FErrorInfo->SetMsg(kHdxxNoAnswerMsg);
      return kResultFail;
    }
    const Json answer = ParseJson(text);
    const Json& data = JsonObjectAt(answer, "data");
    // The pointers lead into answer and are valid only while it lives. Null means the member is
    // absent; a member present with the value null still gives a pointer.
    const auto member = [&](const char* name) -> const Json* {
      const auto it = data.find(name);
      return it == data.end() ? nullptr : &*it;
    };
    // The company goes first because its number check must stop an answer for another company
    // before any group is written.
    if (DealWithQyxx(member("qyxx"), info) != 0) return kResultFail;
    if (DealWithGzxx(member("gzwj"), info) != 0) return kResultFail;
    ComPtr<ICodeDictService> dict = RequireCodeDictService();
    // Comes after the groups are committed: a failed reload returns failure, yet the stored groups
    // and the values in info stay changed.
    if (dict->Reload(0) != 0) {
      FErrorInfo->Assign(dict->GetErrorInfo().get());
      return kResultFail;
    }
    return kResultOk;
  });
}

int TDKDJHdxxDownLoader::DealWithQyxx(const Json* qyxx, IKjywrInfo* info) {
  return RunGuarded("TDKDJHdxxDownLoader.DealWithQyxx", FErrorInfo, kResultFail, [&] {
    static const Json kNone;
    // The answer must be the asked company's: another's would give it that
    // company's name and serial, and its rule groups.
    const std::string asked = RequiredInfo(info)->GetDJXH();
    // The numbers are compared only when both sides have one. Asked "1001" and answered "1002"
    // ends here; an empty own number, or an answer whose djxh is missing or not text, goes on to
    // PhraseQyxx.
    if (qyxx && !asked.empty() && HasJsonPath(*qyxx, "jcxx.djxh") && JsonAt(*qyxx, "jcxx.djxh").is_string()) {
      const std::string answered = JsonTextAt(*qyxx, "jcxx.djxh");
      if (!SameText(answered, asked)) {
        FErrorInfo->SetErrorFmt(kErrBusiness, kHdxxOtherCompanyFmt, {answered, asked});
        LogMsg("TDKDJHdxxDownLoader.DealWithQyxx " + FErrorInfo->GetErrorMsg());
        return kResultFail;
      }
    }
    if (TDKDJCompanyDownLoader::PhraseQyxx(qyxx ? *qyxx : kNone, info) != 0) {
      // PhraseQyxx is not given this error record, so the reason is set here.
      FErrorInfo->SetMsg(kHdxxBadQyxxMsg);
      return kResultFail;
    }
    return kResultOk;
  });
}

int TDKDJHdxxDownLoader::DealWithGzxx(const Json* gzwj, IKjywrInfo* info) {
  return RunGuarded("TDKDJHdxxDownLoader.DealWithGzxx", FErrorInfo, kResultFail, [&] {
    RequiredInfo(info);
    TransactionScope transaction(RequireDBMechanism(), TransactionMode::kOwn);
    // Walks the known keys, not the answer's members: a group under any other key is ignored.
    for (const char* key : kRuleGroupKeys)
      if (SaveGzxx(gzwj, info, key) != 0) return kResultFail;  // the scope rolls back
    transaction.Commit();
    return kResultOk;
  });
}

int TDKDJHdxxDownLoader::SaveGzxx(const Json* gzwj, IKjywrInfo* info, const char* key) {
  return RunGuarded("_SaveGzxx", FErrorInfo, kResultFail, [&] {
    // A missing gzwj is a failure, but an empty object is not: with {} every key returns at the
    // contains test and the stored rows stay.
    if (!gzwj) throw JsonError("缺少成员：data.gzwj");
    if (!gzwj->is_object()) throw JsonError("成员data.gzwj类型错误：应为对象");
    if (!gzwj->contains(key)) return kResultOk;
    const Json& group = JsonObjectAt(*gzwj, key);
    const std::string md5Path = std::string(key) + ".md5";
    JsonAt(*gzwj, md5Path);  // a group always names its digest
    const std::string md5 = JsonTextAt(*gzwj, md5Path);

    ComPtr<IDBMechanism> db = RequireDBMechanism();
    ComPtr<IDBQuery> query = Required(db->NewQuery(nullptr), "数据库查询");
    TraceSQL(kSelectGroupSQL);
    query->SetSQL(kSelectGroupSQL);
    ComPtr<IDBParams> keys = query->GetParams();
    keys->Clear();
    keys->Add("KJYWRID", kDBTypeInteger, int64_t{info->GetKJYWRID()});
    keys->Add("LXID", kDBTypeText, std::string(key));
    if (!query->Open()) {
      FErrorInfo->SetError(kErrDatabase, kErrDatabaseMsg);
      return kResultFail;
    }

    const char* sql = query->RecordCount() == 0 ? kInsertGroupSQL : kUpdateGroupSQL;
    TraceSQL(sql);
    ComPtr<IDBCommand> command = Required(db->NewCommand(nullptr), "数据库命令");
    command->SetSQL(sql);
    ComPtr<IDBParams> params = command->GetParams();
    params->Clear();
    params->Add("GXSJ", kDBTypeDateTime, double{Now()});
    // The whole group is stored, its md5 member included. The digest also goes to MD5BM, from
    // where GetGzXX sends it with the next request.
    params->AddText("GZXX", DumpJson(group));
    params->Add("MD5BM", kDBTypeText, md5);
    params->Add("KJYWRID", kDBTypeInteger, int64_t{info->GetKJYWRID()});
    params->Add("LXID", kDBTypeText, std::string(key));
    if (!command->Execute()) {
      FErrorInfo->SetError(kErrDatabase, kErrDatabaseMsg);
      return kResultFail;
    }
    return kResultOk;
  });
}

int TDKDJHdxxDownLoader::DoImportMedia(IKjywrInfo* info, const std::string& fileName, IProgressView* progress) {
  const uint32_t start = GetTickCount();
  const int result = RunGuarded("TDKDJHdxxDownLoader.DoImportMedia", FErrorInfo, kResultFail, [&] {
    FErrorInfo->Clear();
    ComPtr<IProgressView> view = ProgressOrDefault(progress);
    view->Start(kImportProgressText, 100, kProgressCaption);
    ProgressGuard finish(view);
    RequiredInfo(info);

    // The manager imports into the current company: info takes its place for the
    // call and the former one is put back on every way out. Before the first
    // registration there is none: info itself is current meanwhile.
    ComPtr<IKjywrInfo> current = GetCurrentKjywrInfo();
    ComPtr<IKjywrInfo> kept;
    if (current) {
      // A copy, not a second pointer: the current object is overwritten in place below, so only
      // separate storage keeps its old values.
      kept = Required(RequireKjywrInfoManager()->NewKjywrInfo(), "企业信息");
      kept->AssignProps(current.get());
    } else {
      GlobalAccess()->SetCurrentKjywrInfo(info);
      current = ComPtr<IKjywrInfo>(info);
    }
    ScopeExit restore("TDKDJHdxxDownLoader.DoImportMedia", [&] {
      // kept also tells which case applies: it is set only when there was a current company.
      if (kept)
        current->AssignProps(kept.get());
      else
        GlobalAccess()->SetCurrentKjywrInfo(nullptr);
    });
    // Follows the restore's set-up, so an assignment that raises halfway is undone too.
    if (kept) current->AssignProps(info);

    ComPtr<IDKDJManager> manager = Required(DKDJManager(), kWithholdingManagerName);
    ComPtr<IRevenueInfos> list = Required(manager->CreateRevenueInfos(""), "规则文件列表");
    list->SetRegMode(kMediaRegMode);
    list->SetRegFile(Trim(fileName));
    // Only -1 counts as failure; any other number is a success.
    if (manager->FetchRevenueInfos(list.get(), "", view.get()) == -1) {
      FErrorInfo->Assign(manager->GetErrorInfo().get());
      return kResultFail;
    }
    // Must precede the end of the lambda, where the restore overwrites current. Without a former
    // company info was current itself and already holds the result.
    if (kept) info->AssignProps(current.get());
    return kResultOk;
  });
  RecordElapsed("TDKDJHdxxDownLoader.RecordElapsed", kHdxxMediaStat, start);
  return result;
}

}  // namespace vv
