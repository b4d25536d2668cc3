// The registration road of the withholding-agent manager: a withholding agent
// registered, or a registered one refreshed, with the enterprise information and
// the rule files the tax bureau (registration mode 0) or a media file (mode 1)
// holds for it. The rule files end in PZB in one transaction of their own.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "frame/clock.h"
#include "frame/db_transaction.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "frame/host/required_services.h"
#include "frame/message_loop.h"
#include "frame/progress_view.h"
#include "frame/scope.h"
#include "frame/text/dates.h"
#include "frame/text/file_text.h"
#include "frame/text/format.h"
#include "frame/text/text.h"
#include "frame/trace.h"
#include "withholding/dkdj_mgr_impl.h"
#include "withholding/kjywr_answer_files.h"
#include "withholding/revenue_info.h"
#include "withholding/rule_update_list.h"

namespace vv {

namespace {

constexpr int kErrMediaFileMissing = 2001003;
constexpr const char* kMediaFileMissingFmt = "文件[%s]不存在，请检查。";
constexpr int kErrMediaDecrypt = 2001004;
constexpr const char* kMediaDecryptMsg = "文件解密出错！";
constexpr int kErrMediaUnzip = 2001005;
constexpr const char* kMediaUnzipMsg = "文件解压缩出错！";
constexpr int kErrRuleFileFormat = 2001006;
constexpr const char* kRuleFileFormatMsg = "配置文件格式不正确，请检查！";
constexpr int kErrNoUpdateList = 2001010;
constexpr const char* kNoUpdateListMsg = "更新列表反馈文件不存在！";
constexpr int kErrStoredRuleFiles = 2001013;
constexpr const char* kStoredRuleFilesMsg = "获取企业税务局信息出错。";
constexpr const char* kUpdateListWithoutRecordMsg = "更新列表反馈文件缺少更新记录（RECORD）。";
constexpr const char* kNoDescriptionTrace = "类型LXID为[%s]未找到对应的类型说明。";
constexpr const char* kRuleFileTrace = "LXID:[%s] LXSM:[%s]";
constexpr const char* kRecordSaveWarningLog = "TDKDJManager.DoSaveRuleFiles 保存当前扣缴义务人信息失败：";

// The agent id is needed in both halves: the inner query finds the newest GXSJ of each LXID for
// this agent, and the outer filter keeps out another agent's row of the same type and time. Rows
// (A, 1 May), (A, 3 May) and (B, 2 May) give A of 3 May and B of 2 May. Two rows of one type
// sharing the newest time both come back.
constexpr const char* kNewestRuleFilesSQL =
    "SELECT p1.* FROM PZB p1, (SELECT LXID, MAX(GXSJ) AS GXSJ1 FROM PZB WHERE KJYWRID=%d GROUP BY LXID) p2 "
    "WHERE p1.LXID=p2.LXID AND p1.GXSJ=p2.GXSJ1 AND p1.KJYWRID=%d ";

void Step(IProgressView& view, const char* caption, int position) {
  view.SetCaption(caption);
  view.SetPosition(position);
  ProcessMessages();
}

// Opens a sub-range of the bar for one step and closes it however the step ends,
// the message loop run before and after.
class SubRange {
 public:
  SubRange(IProgressView& view, int low, int high) : view_(view) {
    ProcessMessages();
    view_.SetSubRange(low, high);
  }
  // A destructor is noexcept by default, so an exception leaving it would end the program, also
  // while another one is unwinding the step. Hence the catch-all.
  ~SubRange() {
    try {
      view_.EndSubRange();
      ProcessMessages();
    } catch (...) {
      // The step's own result stands.
    }
  }
  // A copy would close the same range a second time.
  SubRange(const SubRange&) = delete;
  SubRange& operator=(const SubRange&) = delete;

 private:
  // Held by reference, so the view must outlive the range; callers declare their ComPtr to it
  // first.
  IProgressView& view_;
};

// One path per non-blank line. A null text counts as empty, because a std::string must not be
// built from a null pointer.
std::vector<std::string> FileListOf(IRevenueInfos& list) {
  const char* text = list.GetFileList();
  return NonBlankLines(text ? text : "");
}

// The agent id as SQL may carry it: a whole decimal number and nothing else.
int32_t CheckedAgentId(const std::string& text) {
  // The number is printed back and must equal the text. "12" passes; "007" prints as "7" and "12
  // OR 1=1" can equal no printed number, so both raise.
  const int32_t id = IntOfText(text);
  if (std::to_string(id) != text) throw Exception(Format(kBadAgentIdMessage, {text}));
  return id;
}

// The offered update time, the time of the run when it does not read.
TDateTime OfferedTime(const std::string& text) {
  // An unreadable time does not drop the type: it still counts as offered, dated now.
  try {
    return StrToDateTimeEx(text);
  } catch (const std::exception&) {
    return Now();
  }
}

}  // namespace

// --- operations of the interface ------------------------------------------------------

int TDKDJManager::RegisterDKDJ(IDKDJRegInfo* regInfo, IProgressView* progress) {
  return RunGuarded("TDKDJManager.RegisterDKDJ", FErrorInfo, kResultFail, [&] {
    if (!regInfo) throw Exception("注册信息为空。");
    return FetchRevenueInfos(regInfo->GetRevenueInfoList().get(), "", progress);
  });
}

int TDKDJManager::LoadRevenueInfos(ComPtr<IRevenueInfos>& list, bool clearFirst, const std::string& params) {
  return RunGuarded("TDKDJManager.LoadRevenueInfos", FErrorInfo, kResultFail, [&] {
    if (!list) throw Exception("规则文件列表为空。");
    // 1.
    if (clearFirst) list->Clear();
    FErrorInfo->Clear();
    // The agent reaches SQL only as a checked whole number.
    std::string idText = RequireBaseFuncs()->GetParam(params, "KJYWRID");
    // Without KJYWRID in params the current agent is meant; its id takes the same check as one
    // given by the caller.
    if (idText.empty()) idText = std::to_string(RequireCurrentKjywrInfo()->GetKJYWRID());
    const int32_t id = CheckedAgentId(idText);
    // The newest row of each type.
    const std::string sql = FormatSQL(kNewestRuleFilesSQL, {id, id});
    TraceSQL(sql);
    ComPtr<IDBQuery> query = RequireDBMechanism()->NewQuery(nullptr);
    if (!query->OpenSQL(sql)) {
      FErrorInfo->SetError(kErrStoredRuleFiles, kStoredRuleFilesMsg);
      return kResultFail;
    }
    // Not offered again until an update list names a time for it.
    for (; !query->Eof(); query->Next()) {
      ComPtr<IDBFields> fields = query->GetFields();
      ComPtr<IRevenueInfo> item = list->Add(fields->FieldByName("LXSM")->AsWideString());
      item->SetLXID(fields->FieldByName("LXID")->AsWideString());
      item->SetMD5BM(fields->FieldByName("MD5BM")->AsWideString());
      item->SetGXSJ(fields->FieldByName("GXSJ")->AsDateTime());
      item->SetSYLX(fields->FieldByName("SYLX")->AsInteger());
      // The local string keeps the text alive while its c_str() is handed over in the next line.
      const std::string xml = fields->FieldByName("XMLWJ")->AsString();
      item->SetXMLWJ(xml.c_str());
      item->SetNewGXSJ(kMinDateTime);
    }
    return kResultOk;
  });
}

int TDKDJManager::FetchRevenueInfos(IRevenueInfos* list, const std::string& params, IProgressView* progress) {
  return RunGuarded("TDKDJManager.FetchRevenueInfos", FErrorInfo, kResultFail,
                    [&] { return GetRevenueInfos(list, &TDKDJManager::ApplyBranchSuffix, params, progress); });
}

int TDKDJManager::RegisterDKDJWithSelector(IDKDJRegInfo* regInfo, IProgressView* progress,
                                           TSelectCompanyEvent selector) {
  // The selector holds for this one call. The restore is set up before the new one is put in, so
  // the earlier selector returns on failure too, and nested calls unwind to the outer one's
  // choice.
  TSelectCompanyEvent kept = FOnSelectCompany;
  ScopeExit putBack("TDKDJManager.RegisterDKDJWithSelector", [&] { FOnSelectCompany = kept; });
  FOnSelectCompany = std::move(selector);
  return RegisterDKDJ(regInfo, progress);
}

int TDKDJManager::GetRevenueInfos(IRevenueInfos* list, TShowFrmEditWSBS showFrmEditWSBS, const std::string& params,
                                  IProgressView* progress) {
  std::string unpackFolder;
  TempPath unpacked;  // the media file's unpacked files go whatever happens
  const int result = RunGuarded("TDKDJManager.GetRevenueInfos", FErrorInfo, kResultFail, [&] {
    // Kept for the enterprise step, also beyond this call.
    FShowFrmEditWSBS = std::move(showFrmEditWSBS);
    FErrorInfo->Clear();
    if (!list) throw Exception("规则文件列表为空。");
    ComPtr<IProgressView> view = ProgressOrDefault(progress);
    view->Start("正在获取税局信息", 100, "进度");
    ScopeExit finish("TDKDJManager.GetRevenueInfos", [&] {
      view->Finish();
      ProcessMessages();
    });
    // The files, from the bureau or from the media file.
    {
      SubRange range(*view, 0, 50);
      const int mode = list->GetRegMode();
      int fetched;
      if (mode == kNetworkRegMode) {
        fetched = DoGetRevenueInfos_Net(list, view.get());
      } else if (mode == kMediaRegMode) {
        fetched = DoGetRevenueInfos_Media(list, view.get(), unpackFolder);
        unpacked.Add(unpackFolder);
      } else {
        FErrorInfo->SetErrorFmt(kErrUnsupportedRegMode, kUnsupportedRegModeFmt, {mode});
        return kResultFail;
      }
      if (fetched != kResultOk) return fetched;
    }
    // The enterprise information and the rule files stored.
    {
      SubRange range(*view, 50, 100);
      view->SetCaption("正在保存税局信息");
      if (DoSaveRevenueInfos(list, params, view.get()) != kResultOk) return kResultFail;
    }
    // The unpacked files go with their folder (only what this call made);
    // the warnings of the steps that went on are in the log already.
    FErrorInfo->SetError(kErrBusiness, kRevenueInfosObtainedMsg);
    return kResultOk;
  });
  return result;
}

int TDKDJManager::GetRevenueInfosEx(IRevenueInfos* list, const std::string& params, TSelectCompanyEvent selector,
                                    IProgressView* progress) {
  return RunGuarded("TDKDJManager.GetRevenueInfosEx", FErrorInfo, kResultFail, [&] {
    TSelectCompanyEvent kept = FOnSelectCompany;
    ScopeExit putBack("TDKDJManager.GetRevenueInfosEx", [&] { FOnSelectCompany = kept; });
    FOnSelectCompany = std::move(selector);
    return FetchRevenueInfos(list, params, progress);
  });
}

// --- inner steps --------------------------------------------------------------------------

int TDKDJManager::ApplyBranchSuffix(IKjywrInfo* record) {
  // Carries the current agent's branch part over to the record: with "A1-02" on the current agent
  // and KJYWRBM "B7" on the record, the record gets "B7-02". The first dash splits, so "A1-02-3"
  // gives "B7-02-3". Without a dash, or with a null record, nothing changes.
  const std::string account = RequireCurrentKjywrInfo()->GetPropTextByName("DZBSZH");
  const size_t dash = account.find('-');
  if (record && dash != std::string::npos)
    record->SetPropTextByName("DZBSZH", record->GetKJYWRBM() + "-" + account.substr(dash + 1));
  return 0;
}

int TDKDJManager::DoGetRevenueInfos_Net(IRevenueInfos*, IProgressView*) {
  return RunGuarded("TDKDJManager.DoGetRevenueInfos_Net", FErrorInfo, kResultFail, [] { return kResultOk; });
}

int TDKDJManager::DoGetRevenueInfos_Media(IRevenueInfos* list, IProgressView* progress, std::string& unpackFolder) {
  return RunGuarded("TDKDJManager.DoGetRevenueInfos_Media", FErrorInfo, kResultFail, [&] {
    ComPtr<IProgressView> view = ProgressOrDefault(progress);
    // 1.
    const std::string regFile = list->GetRegFile();
    std::error_code ec;
    // The error_code overload answers false for an unreadable path instead of throwing, so that
    // case gets the same message as a missing file.
    if (regFile.empty() || !std::filesystem::is_regular_file(regFile, ec)) {
      FErrorInfo->SetErrorFmt(kErrMediaFileMissing, kMediaFileMissingFmt,
                              {std::filesystem::path(regFile).filename().string()});
      return kResultFail;
    }
    // The deciphered archive lives only until it is unpacked.
    Step(*view, "正在解密文件", 0);
    ComPtr<IBaseFuncs> funcs = RequireBaseFuncs();
    TempPath archive(funcs->GetTempFileName(".zip"));
    if (!funcs->DecryptFile(regFile, archive.Path(), RequireFileKey(), 0)) {
      FErrorInfo->SetError(kErrMediaDecrypt, kMediaDecryptMsg);
      return kResultFail;
    }
    // 3.
    Step(*view, "正在解压文件", 30);
    // Handed to the caller before unpacking starts, so the caller knows what to remove even when
    // UnzipFile fails.
    unpackFolder = funcs->GetTempFileName("");
    std::string listText;
    if (!funcs->UnzipFile(archive.Path(), unpackFolder, listText)) {
      FErrorInfo->SetError(kErrMediaUnzip, kMediaUnzipMsg);
      return kResultFail;
    }
    archive.RemoveNow();
    // Some hosts list the folder's own entries.
    Step(*view, "正在获取初始化文件", 50);
    // Joining with an empty part adds the closing separator: "/tmp/x" becomes "/tmp/x/", so
    // exactly "/tmp/x/." and "/tmp/x/.." are dropped below.
    const std::string folder = (std::filesystem::path(unpackFolder) / "").string();
    std::string files;
    for (const std::string& line : NonBlankLines(listText))
      if (line != folder + "." && line != folder + "..") files += line + "\r\n";
    // 5.
    list->SetFileList(files.c_str());
    Step(*view, "成功获取初始化文件", 100);
    return kResultOk;
  });
}

int TDKDJManager::DoSaveRevenueInfos(IRevenueInfos* list, const std::string& params, IProgressView* progress) {
  return RunGuarded("TDKDJManager.DoSaveRevenueInfos", FErrorInfo, kResultFail, [&] {
    ComPtr<IProgressView> view = ProgressOrDefault(progress);
    {
      SubRange range(*view, 0, 50);
      view->SetCaption("正在保存扣缴义务人信息");
      if (DoKjywrFile(list, params, view.get()) != kResultOk) return kResultFail;
    }
    {
      // Runs only once the enterprise step has succeeded. The transaction DoRuleFiles opens starts
      // after that step, so a failure here does not undo what it stored.
      SubRange range(*view, 50, 100);
      view->SetCaption("正在保存规则文件信息");
      if (DoRuleFiles(list, params, view.get()) != kResultOk) return kResultFail;
    }
    return kResultOk;
  });
}

int TDKDJManager::DoRuleFiles(IRevenueInfos* list, const std::string& params, IProgressView* progress) {
  return RunGuarded("TDKDJManager.DoRuleFiles", FErrorInfo, kResultFail, [&] {
    ComPtr<IProgressView> view = ProgressOrDefault(progress);
    // 1-3.
    std::vector<std::string> files;
    Step(*view, "正在获取规则信息", 0);
    if (DoGetRuleFiles(list, files, params, view.get()) != kResultOk) return kResultFail;
    // Collecting and checking come before the transaction, so a badly formed file stops the run
    // with no row written. The list's items have been changed by then and stay so.
    Step(*view, "正在校验规则信息", 30);
    if (DoCheckRuleFiles(files) != kResultOk) return kResultFail;
    // One transaction of its own, a savepoint when the caller holds one open:
    // a failure undoes every row of this run and nothing of the caller's.
    Step(*view, "正在保存规则信息", 60);
    {
      TransactionScope transaction(RequireDBMechanism(), TransactionMode::kOwn);
      const int saved = DoSaveRuleFiles(list, files, params, view.get());
      transaction.End(saved == kResultOk);
      if (saved != kResultOk) return saved;
    }
    // 5.
    Step(*view, "成功保存规则信息", 100);
    return kResultOk;
  });
}

int TDKDJManager::DoGetRuleFiles(IRevenueInfos* list, std::vector<std::string>& files, const std::string& params,
                                 IProgressView* progress) {
  return RunGuarded("TDKDJManager.DoGetRuleFiles", FErrorInfo, kResultFail, [&] {
    const int mode = list->GetRegMode();
    int got;
    if (mode == kNetworkRegMode) {
      got = DoGetRuleFiles_Net(list, files, params, progress);
    } else if (mode == kMediaRegMode) {
      got = DoGetRuleFiles_Media(list, files);
    } else {
      FErrorInfo->SetErrorFmt(kErrUnsupportedRegMode, kUnsupportedRegModeFmt, {mode});
      return kResultFail;
    }
    if (got != kResultOk) return kResultFail;
    // The update list (the last one wins) and the description of each type.
    bool found = false;
    RuleAnswerFile updateList;
    std::map<std::string, std::string> descriptions;  // by upper-case type id
    for (const std::string& path : files) {
      RuleAnswerFile file = ReadRuleAnswerFile(path);
      if (file.isUpdateList) {
        found = true;
        updateList = file;
      }
      if (file.isRuleFile && file.hasLxID && !file.Wjsm.empty())
        descriptions[UpperAscii(file.LxID)] = file.Wjsm;
    }
    if (!found) {
      FErrorInfo->SetError(kErrNoUpdateList, kNoUpdateListMsg);
      return kResultFail;
    }
    if (!updateList.hasRecord) throw Exception(kUpdateListWithoutRecordMsg);
    // The offered types become items, found or made by their description.
    for (const RuleUpdateRow& row : updateList.rows) {
      auto description = descriptions.find(UpperAscii(row.LXID));
      if (description == descriptions.end()) {
        TraceFmt(kNoDescriptionTrace, {row.LXID});
        continue;
      }
      ComPtr<IRevenueInfo> item = list->FindByLXID(row.LXID);
      if (!item) item = list->Add(description->second);
      item->SetLXID(row.LXID);
      item->SetNewGXSJ(OfferedTime(row.GXSJ));
      item->SetMD5BM(row.MD5BM);
    }
    return kResultOk;
  });
}

int TDKDJManager::DoGetRuleFiles_Media(IRevenueInfos* list, std::vector<std::string>& files) {
  return RunGuarded("TDKDJManager.DoGetRuleFiles_Media", FErrorInfo, kResultFail, [&] {
    files.clear();
    for (const std::string& path : FileListOf(*list)) {
      // The head file carries nothing; the enterprise archive is the enterprise step's.
      if (IsAnswerHeadFile(path) || IsFileNamed(path, kEnterpriseArchiveName)) continue;
      const RuleAnswerFile file = ReadRuleAnswerFile(path);
      if (file.isUpdateList || file.isRuleFile) files.push_back(path);
    }
    return kResultOk;
  });
}

int TDKDJManager::DoCheckRuleFiles(const std::vector<std::string>& files) {
  return RunGuarded("TDKDJManager.DoCheckRuleFiles", FErrorInfo, kResultFail, [&] {
    for (const std::string& path : files) {
      const RuleAnswerFile file = ReadRuleAnswerFile(path);
      // An update list passes by itself, a rule file only with a type id; a file that is both
      // needs the id too. An empty vector would pass, but DoGetRuleFiles has already failed
      // without an update list.
      if ((file.isUpdateList || file.isRuleFile) && (!file.isRuleFile || file.hasLxID)) continue;
      FErrorInfo->SetError(kErrRuleFileFormat, kRuleFileFormatMsg);
      return kResultFail;
    }
    return kResultOk;
  });
}

int TDKDJManager::DoSaveRuleFiles(IRevenueInfos* list, const std::vector<std::string>& files,
                                  const std::string& params, IProgressView* /*progress*/) {
  return RunGuarded("TDKDJManager.DoSaveRuleFiles", FErrorInfo, kResultFail, [&] {
    // Each rule file's bytes into the item the update list offered.
    for (const std::string& path : files) {
      const RuleAnswerFile file = ReadRuleAnswerFile(path);
      if (!file.isRuleFile || !file.hasLxID) continue;
      TraceFmt(kRuleFileTrace, {file.LxID, file.Wjsm});
      // A rule file whose type has no item in the list is ignored. An item that was in the list
      // before is filled even if the update list did not name it.
      if (ComPtr<IRevenueInfo> item = list->FindByLXID(file.LxID)) {
        item->SetSYLX(1);
        item->SetXMLWJ(file.content.c_str());
      }
    }
    // A row that cannot be written fails the step: its transaction is undone.
    if (list->SaveRuleFiles(params) != kResultOk) {
      FErrorInfo->Assign(list->GetErrorInfo().get());
      return kResultFail;
    }
    // The code dictionary reloaded from the new rule files.
    ComPtr<ICodeDictService> dictionary = RequireCodeDictService();
    // Must follow the saving of the rule files and precede the name lookup below, which reads from
    // the reloaded dictionary.
    if (dictionary->Reload(0) != 0) {
      FErrorInfo->Assign(dictionary->GetErrorInfo().get());
      return kResultFail;
    }
    // The agent's economic-type name, when it has none, from the dictionary; the agent saved.
    ComPtr<IKjywrInfo> agent = RequireCurrentKjywrInfo();
    // Only a missing name is looked up; one already on the agent is kept.
    if (agent->GetPropTextByName("JJLXMC").empty()) {
      ComPtr<ICodeDict> jjlx = dictionary->GetJJLXDict();
      if (!jjlx) throw Exception("宿主程序未提供经济类型字典。");
      agent->SetPropTextByName("JJLXMC", jjlx->GetName(agent->GetPropTextByName("JJLX")));
    }
    // Unlike the second save below, a failure here fails the step, and DoRuleFiles then ends the
    // transaction as failed, undoing the rule rows.
    if (agent->Save(0) != 0) {
      FErrorInfo->Assign(agent->GetErrorInfo().get());
      return kResultFail;
    }
    // The portal on the agent; its failures are warnings.
    KeepPortalOn(agent.get(), agent->GetKJYWRBM(), "TDKDJManager.DoSaveRuleFiles");
    // The agent saved once more with the host's parameters; a failure is a warning.
    if (agent->SaveWithParams("") != 0) {
      ComPtr<IErrorInfo> reason = agent->GetErrorInfo();
      FErrorInfo->Assign(reason.get());
      LogMsg(kRecordSaveWarningLog + (reason ? reason->GetErrorMsg() : std::string()));
    }
    // The SB0603 tax-item list brought up to date.
    RequireSB0603TaxItemList()->Update();
    return kResultOk;
  });
}

}  // namespace vv
