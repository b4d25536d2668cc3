#include "withholding/rule_update_list.h"

#include <libxml/tree.h>

#include <filesystem>

#include "frame/accessors.h"
#include "frame/clock.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "frame/host/base_funcs_intf.h"
#include "frame/host/db_intf.h"
#include "frame/host/global_access_intf.h"
#include "frame/host/kjywr_intf.h"
#include "frame/host/net_intf.h"
#include "frame/host/platform_intf.h"
#include "frame/host/sb_info_intf.h"
#include "frame/host/sub_app_intf.h"
#include "frame/message_loop.h"
#include "frame/host/required_services.h"
#include "frame/progress_view.h"
#include "frame/scope.h"
#include "frame/service_frame.h"
#include "frame/text/dates.h"
#include "frame/text/file_text.h"
#include "frame/text/format.h"
#include "frame/text/text.h"
#include "frame/trace.h"
#include "support/gbk.h"
#include "support/xml.h"

namespace vv {

namespace {

constexpr const char* kGetRuleFilesNetName = "TDKDJManager.DoGetRuleFiles_Net";
constexpr const char* kGetUpdateListName = "TDKDJManager.DoGetRevenueInfos_Net_CXGXLBXX";
constexpr const char* kBuildRequestName = "TDKDJManager.DoBuildRequest_CXGXLBXX";
constexpr const char* kAddRuleRowName = "TDKDJManager.AddRuleRow";

// The inner p2 finds the latest GXSJ of each type and the join fetches the row that carries it,
// since MAX alone could not bring the matching MD5BM along. Both halves need the agent id, so it
// is passed twice. Two rows of one type with the same latest GXSJ both come back.
constexpr const char* kNewestRuleFilesSQL =
    "SELECT LXID, GXSJ, MD5BM FROM (SELECT LXID, GXSJ, MD5BM FROM PZB WHERE KJYWRID=%d) p1, "
    "(SELECT LXID AS LXID1, MAX(GXSJ) AS GXSJ1 FROM PZB WHERE KJYWRID=%d GROUP BY LXID) p2 "
    "WHERE p1.LXID=p2.LXID1 AND p1.GXSJ=p2.GXSJ1 ";

constexpr const char* kHeaderElement =
    "<BTXX KJYWRBM=\"%s\" KJYWRMC=\"%s\" SWDJZH=\"%s\" FFYF=\"%s\" QQRQ=\"%s\" WJLX=\"%s\" FILEVERSION=\"%s\" />";
// Values go in already escaped: a bare quote in one would end its attribute early.
constexpr const char* kRowElement = "<ROWS LXID=\"%s\" GXSJ=\"%s\" MD5BM=\"%s\" />\r\n";
constexpr const char* kRequestFileType = "29";

constexpr int kNamedValueListSize = 389;
constexpr int kRuleValues = 2;  // GXSJ, MD5BM

void Step(IProgressView& view, int position) {
  view.SetPosition(position);
  ProcessMessages();
}

// Replaces fileName with bytes as a whole (SaveStringToFile writes beside it and
// renames), so that a failed write leaves no half-written request; the failure
// says which request file it was.
void WriteRequestFile(const std::string& fileName, const std::string& bytes) {
  try {
    SaveStringToFile(bytes, fileName);
  } catch (const EStreamError& e) {
    throw Exception("无法写入请求文件" + fileName + "：" + e.Message());
  }
}

}  // namespace

std::string XmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&#38;"; break;
      case '<': out += "&#60;"; break;
      case '>': out += "&#62;"; break;
      case '"': out += "&#34;"; break;
      case '\'': out += "&#39;"; break;
      // A reader folds a literal line break or tab in an attribute value into a
      // blank; as references they stay what they are, and the request keeps its
      // one line.
      case '\t': out += "&#9;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      default:
        // XML 1.0 has no form for the other control characters, not even a
        // reference: a value holding one cannot be sent.
        if (static_cast<unsigned char>(c) < 0x20)
          throw Exception(Format(kControlCharacterMessage, {static_cast<int>(c)}));
        out += c;
    }
  }
  return out;
}

// Narrows the outcome to two values: whatever is not kResultOk becomes kResultFail, with the
// reason already in the error record.
int TRuleUpdateList::DoGetRuleFiles_Net(IRevenueInfos* list, std::vector<std::string>& files,
                                        const std::string& params, IProgressView* progress) {
  return RunGuarded(kGetRuleFilesNetName, FErrorInfo, kResultFail, [&] {
    return DoGetRevenueInfos_Net_CXGXLBXX(files, list, params, progress) == kResultOk ? kResultOk : kResultFail;
  });
}

int TRuleUpdateList::DoGetRevenueInfos_Net_CXGXLBXX(std::vector<std::string>& files, IRevenueInfos* list,
                                                    const std::string& params, IProgressView* progress) {
  return RunGuarded(kGetUpdateListName, FErrorInfo, kResultFail, [&] {
    // The host names the request file.
    const std::string fileName =
        RequireBusinFuncs()->NewRequestFile(kRuleUpdateTransaction, kRequestFileExt);
    if (DoBuildRequest_CXGXLBXX(fileName, list, params, progress) != kResultOk) return kResultFail;
    ComPtr<INetManager> net = RequireNetManager();
    ComPtr<INetTransaction> transaction = net->NewTransaction(kRuleUpdateTransaction);
    AttachRequestFile(*transaction, fileName);
    if (!ExecuteTransaction(*net, *transaction, *FErrorInfo)) return kResultFail;
    // The head file carries nothing for the rule files.
    for (std::string& path : AnswerFilesWithoutHead(*transaction)) files.push_back(std::move(path));
    return kResultOk;
  });
}

int TRuleUpdateList::DoBuildRequest_CXGXLBXX(const std::string& fileName, IRevenueInfos* /*list*/,
                                             const std::string& /*params*/, IProgressView* progress) {
  return RunGuarded(kBuildRequestName, FErrorInfo, kResultFail, [&] {
    ComPtr<IDBQuery> query = RequireDBMechanism()->NewQuery(nullptr);
    ComPtr<INamedValueList> stored = RequireListService()->NewNamedValueList(kNamedValueListSize);
    stored->SetValueCount(kRuleValues);
    ComPtr<IProgressView> view = ProgressOrDefault(progress);
    view->Start("正在加载配置表信息", 100, "进度");
    view->SetPosition(0);
    // However the request ends, the view is finished and the message loop runs once
    // more (the guards end in reverse order: the view first).
    ScopeExit pump(kBuildRequestName, [] { ProcessMessages(); });
    ProgressGuard finish(view);
    // The newest stored file of each type.
    ProcessMessages();
    ComPtr<IKjywrInfo> agent = GetCurrentKjywrInfo();
    if (!agent) throw Exception(kNoAgentForUpdateListMessage);
    const int agentId = agent->GetKJYWRID();
    const std::string sql = FormatSQL(kNewestRuleFilesSQL, {agentId, agentId});
    TraceSQL(sql);
    query->SetSQL(sql);
    if (!query->Open()) {
      FErrorInfo->SetError(kErrRuleFilesRead, kErrRuleFilesReadMsg);
      return kResultFail;
    }
    Step(*view, 10);
    const int n = query->RecordCount();
    ComPtr<IDBFields> fields = query->GetFields();
    for (int i = 0; i < n && !query->Eof(); ++i) {
      Step(*view, i * 40 / n);
      stored->SetValues(fields->Get(0)->AsWideString(),
                        {fields->Get(1)->AsWideString(), fields->Get(2)->AsWideString()});
      query->Next();
    }
    Step(*view, 50);
    ComPtr<IPlatformManager> platform = RequirePlatformManager();
    const std::string header = RequestHeaderElement(
        {agent->GetKJYWRBM(), platform->GetCurrentQYMC(), platform->GetCurrentSWDJZH(), RequireSBInfo()->GetFFYF(),
         FormatDateTime("yyyy-mm-dd", Date(), ModuleFormatSettings()), kRequestFileType,
         RequireSubAppInfo()->GetVersion()});
    std::string rows;
    for (const char* lxid : kRuleUpdateTypes) AddRuleRow(rows, lxid, stored.get());
    // The bureau reads GBK bytes.
    const std::string body = "<DZSBB><QQGXLBXX>" + header + "<RECORD>" + rows + "</RECORD></QQGXLBXX></DZSBB>";
    WriteRequestFile(fileName, ToGbk(kRequestDeclaration + body).bytes);
    Step(*view, 100);
    return kResultOk;
  });
}

void TRuleUpdateList::AddRuleRow(std::string& rows, const std::string& lxid, INamedValueList* values) {
  TraceEnter(kAddRuleRowName);
  rows += Format(kRowElement, {XmlEscape(lxid), XmlEscape(values->GetValue(lxid, 0)),
                               XmlEscape(values->GetValue(lxid, 1))});
  TraceLeave(kAddRuleRowName);
}

std::string RequestHeaderElement(const RequestHeader& header) {
  return Format(kHeaderElement, {XmlEscape(header.KJYWRBM), XmlEscape(header.KJYWRMC), XmlEscape(header.SWDJZH),
                                 XmlEscape(header.FFYF), XmlEscape(header.QQRQ), XmlEscape(header.WJLX),
                                 XmlEscape(header.FILEVERSION)});
}

void AttachRequestFile(INetTransaction& transaction, const std::string& fileName) {
  ComPtr<INetRequest> request = transaction.GetRequest();
  ComPtr<INetAttachment> attachment = request->NewAttachment();
  attachment->SetName(std::filesystem::path(fileName).filename().replace_extension(kAttachmentExt).string());
  attachment->SetFileName(fileName);
  request->AddAttachment(attachment.get());
}

bool ExecuteTransaction(INetManager& net, INetTransaction& transaction, IErrorInfo& errorInfo) {
  if (net.Execute(&transaction) == kResultOk) return true;
  errorInfo.Assign(net.GetLastError().get());
  return false;
}

std::vector<std::string> AnswerFilesWithoutHead(INetTransaction& transaction, bool* hasHead) {
  if (hasHead) *hasHead = false;
  std::vector<std::string> files;
  ComPtr<INetFileItems> answers = transaction.GetResponseFiles();
  for (int i = 0; i < answers->Count(); ++i) {
    std::string path = answers->Get(i)->GetFileName();
    if (!IsAnswerHeadFile(path))
      files.push_back(std::move(path));
    else if (hasHead)
      *hasHead = true;
  }
  return files;
}

bool IsAnswerHeadFile(const std::string& path) { return IsFileNamed(path, kAnswerHeadFileName); }

RuleAnswerFile ReadRuleAnswerFile(const std::string& path) {
  RuleAnswerFile file;
  XmlDocument doc = ReadXmlFile(path);
  xmlNode* root = XmlRootElement(doc);
  if (xmlNode* list = FirstChildElement(root, "QQGXLBXX")) {
    file.isUpdateList = true;
    if (xmlNode* record = FirstChildElement(list, "RECORD")) {
      file.hasRecord = true;
      for (xmlNode* row = record->children; row; row = row->next)
        if (IsXmlElement(row, "ROWS"))
          file.rows.push_back({Trim(XmlAttribute(row, "LXID")), Trim(XmlAttribute(row, "GXSJ")),
                               Trim(XmlAttribute(row, "MD5BM"))});
    }
  }
  if (xmlNode* head = FirstChildElement(root, "HEAD")) {
    file.isRuleFile = true;
    if (xmlNode* lxid = FirstChildElement(head, "LxID")) {
      file.hasLxID = true;
      file.LxID = Trim(XmlNodeText(lxid));
    }
    if (xmlNode* wjsm = FirstChildElement(head, "Wjsm")) file.Wjsm = XmlNodeText(wjsm);
    file.content = LoadStringFromFile(path);
  }
  return file;
}

}  // namespace vv
