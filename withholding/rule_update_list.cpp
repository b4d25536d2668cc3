#include "withholding/rule_update_list.h"

#include <libxml/tree.h>
#include <strings.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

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
#include "frame/progress_view.h"
#include "frame/service_frame.h"
#include "frame/text/dates.h"
#include "frame/text/file_text.h"
#include "frame/text/format.h"
#include "frame/trace.h"
#include "support/gbk.h"
#include "support/xml.h"

namespace vv {

namespace {

constexpr const char* kGetRuleFilesNetName = "TDKDJManager.DoGetRuleFiles_Net";
constexpr const char* kGetUpdateListName = "TDKDJManager.DoGetRevenueInfos_Net_CXGXLBXX";
constexpr const char* kBuildRequestName = "TDKDJManager.DoBuildRequest_CXGXLBXX";
constexpr const char* kAddRuleRowName = "TDKDJManager.AddRuleRow";

constexpr const char* kRequestExt = ".xml";
constexpr const char* kAttachmentExt = ".zip";

constexpr const char* kNewestRuleFilesSQL =
    "SELECT LXID, GXSJ, MD5BM FROM (SELECT LXID, GXSJ, MD5BM FROM PZB WHERE KJYWRID=%d) p1, "
    "(SELECT LXID AS LXID1, MAX(GXSJ) AS GXSJ1 FROM PZB WHERE KJYWRID=%d GROUP BY LXID) p2 "
    "WHERE p1.LXID=p2.LXID1 AND p1.GXSJ=p2.GXSJ1 ";

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"GBK\" ?>";
constexpr const char* kHeaderElement =
    "<BTXX KJYWRBM=\"%s\" KJYWRMC=\"%s\" SWDJZH=\"%s\" FFYF=\"%s\" QQRQ=\"%s\" WJLX=\"%s\" FILEVERSION=\"%s\" />";
constexpr const char* kRowElement = "<ROWS LXID=\"%s\" GXSJ=\"%s\" MD5BM=\"%s\" />\r\n";
constexpr const char* kRequestFileType = "29";

constexpr int kNamedValueListSize = 389;
constexpr int kRuleValues = 2;  // GXSJ, MD5BM

// Finishes the view and lets the message loop run when the request is done,
// whichever way it ends.
class ProgressFinisher {
 public:
  explicit ProgressFinisher(ComPtr<IProgressView> view) : view_(std::move(view)) {}
  ~ProgressFinisher() {
    try {
      view_->Finish();
      ProcessMessages();
    } catch (...) {
      // A destructor must not raise; the operation's own result stands.
    }
  }
  ProgressFinisher(const ProgressFinisher&) = delete;
  ProgressFinisher& operator=(const ProgressFinisher&) = delete;

 private:
  ComPtr<IProgressView> view_;
};

void Step(IProgressView& view, int position) {
  view.SetPosition(position);
  ProcessMessages();
}

// Replaces fileName with bytes (SaveStringToFile: a failed write leaves no
// half-written request), the failure named as the request file's.
void WriteRequestFile(const std::string& fileName, const std::string& bytes) {
  try {
    SaveStringToFile(bytes, fileName);
  } catch (const EStreamError& e) {
    throw Exception("无法写入请求文件" + fileName + "：" + e.Message());
  }
}

std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

std::string Trimmed(const std::string& text) {
  constexpr const char* kBlank = " \t\r\n";
  const size_t first = text.find_first_not_of(kBlank);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Exception("无法读取反馈文件" + path + "。");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
      default: out += c;
    }
  }
  return out;
}

int TRuleUpdateList::DoGetRuleFiles_Net(IRevenueInfos* list, std::vector<std::string>& files,
                                        const std::string& params, IProgressView* progress) {
  return RunGuarded(kGetRuleFilesNetName, FErrorInfo, kResultFail, [&] {
    return DoGetRevenueInfos_Net_CXGXLBXX(files, list, params, progress) == kResultOk ? kResultOk : kResultFail;
  });
}

int TRuleUpdateList::DoGetRevenueInfos_Net_CXGXLBXX(std::vector<std::string>& files, IRevenueInfos* list,
                                                    const std::string& params, IProgressView* progress) {
  return RunGuarded(kGetUpdateListName, FErrorInfo, kResultFail, [&] {
    // 1. The host names the request file.
    const std::string fileName =
        Required(GetBusinFuncs(), "业务函数")->NewRequestFile(kRuleUpdateTransaction, kRequestExt);
    // 2.
    if (DoBuildRequest_CXGXLBXX(fileName, list, params, progress) != kResultOk) return kResultFail;
    // 3. The bureau sees the file under a ".zip" name; the host packs it.
    ComPtr<INetManager> net = Required(GetNetManager(), "网络管理器");
    ComPtr<INetTransaction> transaction = net->NewTransaction(kRuleUpdateTransaction);
    ComPtr<INetRequest> request = transaction->GetRequest();
    ComPtr<INetAttachment> attachment = request->NewAttachment();
    attachment->SetName(std::filesystem::path(fileName).filename().replace_extension(kAttachmentExt).string());
    attachment->SetFileName(fileName);
    request->AddAttachment(attachment.get());
    // 4.
    if (net->Execute(transaction.get()) != 0) {
      FErrorInfo->Assign(net->GetLastError().get());
      return kResultFail;
    }
    // 5. The head file carries nothing for the rule files.
    ComPtr<INetFileItems> answers = transaction->GetResponseFiles();
    for (int i = 0; i < answers->Count(); ++i) {
      const std::string path = answers->Get(i)->GetFileName();
      if (!IsAnswerHeadFile(path)) files.push_back(path);
    }
    // 6.
    return kResultOk;
  });
}

int TRuleUpdateList::DoBuildRequest_CXGXLBXX(const std::string& fileName, IRevenueInfos* /*list*/,
                                             const std::string& /*params*/, IProgressView* progress) {
  return RunGuarded(kBuildRequestName, FErrorInfo, kResultFail, [&] {
    // 1.
    ComPtr<IDBQuery> query = Required(GetDBMechanism(), "数据库")->NewQuery(nullptr);
    ComPtr<INamedValueList> stored = Required(GetListService(), "列表服务")->NewNamedValueList(kNamedValueListSize);
    stored->SetValueCount(kRuleValues);
    // 2.
    ComPtr<IProgressView> view = ProgressOrDefault(progress);
    view->Start("正在加载配置表信息", 100, "进度");
    view->SetPosition(0);
    ProgressFinisher finisher(view);
    // 3. The newest stored file of each type.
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
    // 4.
    Step(*view, 10);
    const int n = query->RecordCount();
    ComPtr<IDBFields> fields = query->GetFields();
    for (int i = 0; i < n && !query->Eof(); ++i) {
      Step(*view, i * 40 / n);
      stored->SetValues(fields->Get(0)->AsWideString(),
                        {fields->Get(1)->AsWideString(), fields->Get(2)->AsWideString()});
      query->Next();
    }
    // 5.
    Step(*view, 50);
    // 6.
    ComPtr<IPlatformManager> platform = Required(GetPlatformManager(), "平台管理器");
    const std::string header = Format(
        kHeaderElement,
        {XmlEscape(agent->GetKJYWRBM()), XmlEscape(platform->GetCurrentQYMC()), XmlEscape(platform->GetCurrentSWDJZH()),
         XmlEscape(Required(GetSBInfo(), "申报信息服务")->GetFFYF()),
         FormatDateTime("yyyy-mm-dd", Date(), ModuleFormatSettings()), kRequestFileType,
         XmlEscape(Required(GetSubAppInfo(), "子应用信息")->GetVersion())});
    // 7.
    std::string rows;
    for (const char* lxid : kRuleUpdateTypes) AddRuleRow(rows, lxid, stored.get());
    // 8. The bureau reads GBK bytes.
    const std::string body = "<DZSBB><QQGXLBXX>" + header + "<RECORD>" + rows + "</RECORD></QQGXLBXX></DZSBB>";
    WriteRequestFile(fileName, ToGbk(kDeclaration + body).bytes);
    // 9.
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

bool IsAnswerHeadFile(const std::string& path) {
  const std::string name = FileName(path);
  return strcasecmp(name.c_str(), kAnswerHeadFileName) == 0;
}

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
          file.rows.push_back({Trimmed(XmlAttribute(row, "LXID")), Trimmed(XmlAttribute(row, "GXSJ")),
                               Trimmed(XmlAttribute(row, "MD5BM"))});
    }
  }
  if (xmlNode* head = FirstChildElement(root, "HEAD")) {
    file.isRuleFile = true;
    if (xmlNode* lxid = FirstChildElement(head, "LxID")) {
      file.hasLxID = true;
      file.LxID = XmlNodeText(lxid);
    }
    if (xmlNode* wjsm = FirstChildElement(head, "Wjsm")) file.Wjsm = XmlNodeText(wjsm);
    file.content = ReadBytes(path);
  }
  return file;
}

}  // namespace vv
