// The update list of rule files (tax-bureau transaction 6021): before the rule
// files of a withholding agent are refreshed over the network, the manager tells
// the bureau, for a fixed set of rule types, the update time and digest of the
// newest rule file it keeps in table PZB, and collects the bureau's answer files:
// one update list (which types to take, with their new times and digests) and one
// rule file per type. Media registration files hold answer files of the same forms.
//
// TRuleUpdateList is the manager's worker for this exchange: its operations are the
// manager's own (they trace and report under "TDKDJManager." names, into the
// manager's error record) and follow its pattern: 0, or -1 with the reason in the
// error record; an exception is stored with code 1000001; none raises.
#pragma once

#include <string>
#include <vector>

#include "frame/com.h"
#include "frame/host/error_info_intf.h"
#include "frame/host/net_intf.h"
#include "frame/host/progress_view_intf.h"
#include "frame/host/service_factory_intf.h"
#include "withholding/revenue_info.h"

namespace vv {

// The transaction code and the rule types it asks about, in the order they are sent.
inline constexpr const char* kRuleUpdateTransaction = "6021";
inline constexpr const char* kRuleUpdateTypes[] = {"1001", "1002", "1005", "1007", "1011", "1013", "1014",
                                                   "1012", "1015", "1016", "1023", "1024", "1025", "1017",
                                                   "1026", "1027", "1028", "1029", "1030", "1031", "1032"};

// The stored rule files could not be read.
inline constexpr int kErrRuleFilesRead = 2001014;
inline constexpr const char* kErrRuleFilesReadMsg = "获取企业配置表信息出错。";
inline constexpr const char* kNoAgentForUpdateListMessage = "没有当前扣缴义务人，无法查询规则文件更新列表。";

class TRuleUpdateList {
 public:
  // errorInfo is the manager's error record: every failure is left there.
  explicit TRuleUpdateList(ComPtr<IErrorInfo> errorInfo) : FErrorInfo(std::move(errorInfo)) {}

  // Runs the 6021 exchange and appends the answer files' paths to files. 0 when
  // the exchange answered 0, else -1. list and params are passed along unread.
  int DoGetRuleFiles_Net(IRevenueInfos* list, std::vector<std::string>& files, const std::string& params,
                         IProgressView* progress);
  // Writes a new request file where the host's NewRequestFile says, sends it as
  // transaction 6021 and appends the answer files' paths, in the answer's order and
  // without the head file, to files. 0, or -1: the request could not be built, or
  // the transaction failed (its error record copied into the manager's). The
  // request and answer files stay where they are.
  int DoGetRevenueInfos_Net_CXGXLBXX(std::vector<std::string>& files, IRevenueInfos* list,
                                     const std::string& params, IProgressView* progress);
  // Writes the request file fileName (created or replaced, through a temporary file
  // so that it is never left half-written) as GBK text: for each rule type of
  // kRuleUpdateTypes the update time and digest of the current agent's newest
  // stored rule file of that type, both empty when there is none. 0, or -1 with
  // 2001014 when the stored rule files cannot be read. The progress view is
  // finished and the message loop run whatever happens.
  int DoBuildRequest_CXGXLBXX(const std::string& fileName, IRevenueInfos* list, const std::string& params,
                              IProgressView* progress);
  // Appends to rows the ROWS element of type lxid with value 0 (update time) and
  // value 1 (digest) of lxid in values, XML-escaped, followed by CR LF.
  static void AddRuleRow(std::string& rows, const std::string& lxid, INamedValueList* values);

 private:
  ComPtr<IErrorInfo> FErrorInfo;
};

// text with the five XML special characters (& < > " ') and the tab, line feed
// and carriage return written as character references, fit for an attribute value
// in double quotes. A text holding another control character (below U+0020),
// which XML 1.0 cannot carry in any form, raises vv::Exception with
// kControlCharacterMessage: nothing that holds it can be sent.
inline constexpr const char* kControlCharacterMessage = "请求中的值含有XML不能表示的控制字符U+%.4x，请求未发送。";
std::string XmlEscape(const std::string& text);

// --- what the manager's file transactions share (6021 here, 6002 and 6046 in the
// enterprise download) ---

// The first line of every request file: its bytes are GBK.
inline constexpr const char* kRequestDeclaration = "<?xml version=\"1.0\" encoding=\"GBK\" ?>";

// The values of a request file's BTXX element, in its attribute order: the agent's
// code, name and tax registration number, the filing month, the request date, the
// file type and the client's version.
struct RequestHeader {
  std::string KJYWRBM, KJYWRMC, SWDJZH, FFYF, QQRQ, WJLX, FILEVERSION;
};

// The BTXX element of header, every value XML-escaped.
std::string RequestHeaderElement(const RequestHeader& header);

// Adds the request file fileName to transaction as its one attachment, which the
// bureau sees under the file's own name with kAttachmentExt (the host packs it).
void AttachRequestFile(INetTransaction& transaction, const std::string& fileName);

// Runs transaction; on a failure the network manager's reason goes into errorInfo.
bool ExecuteTransaction(INetManager& net, INetTransaction& transaction, IErrorInfo& errorInfo);

// The answer files of an executed transaction but the head file, in answer order;
// hasHead, when given, tells whether the head file was among them.
std::vector<std::string> AnswerFilesWithoutHead(INetTransaction& transaction, bool* hasHead = nullptr);

// One ROWS element of an update list, its attributes trimmed.
struct RuleUpdateRow {
  std::string LXID, GXSJ, MD5BM;
  friend bool operator==(const RuleUpdateRow&, const RuleUpdateRow&) = default;
};

// An answer file of a rule-file update as the manager reads it. An update list
// (the root element has a QQGXLBXX child) gives its rows; a rule file (the root
// element has a HEAD child) gives the LxID text of HEAD trimmed (the type id by
// which the update list's rows find the file), the Wjsm text and its whole
// content as bytes; a file may be neither (the caller's check refuses it).
struct RuleAnswerFile {
  bool isUpdateList = false;
  bool hasRecord = false;  // QQGXLBXX has a RECORD child
  std::vector<RuleUpdateRow> rows;
  bool isRuleFile = false;
  bool hasLxID = false;  // HEAD has a LxID child
  std::string LxID, Wjsm;
  std::string content;  // the file's bytes exactly as stored, for XMLWJ
};

// Whether path names the head file ("SB_HEAD.xml" without the folder, letter case
// ignored).
bool IsAnswerHeadFile(const std::string& path);

// Reads the answer file path with the safe XML reader (no network, no entities, no
// document type). Raises vv::Exception naming the file when it cannot be read or
// is not well-formed XML.
RuleAnswerFile ReadRuleAnswerFile(const std::string& path);

}  // namespace vv
