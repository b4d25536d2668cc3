// The enterprise-information answer (tax-bureau transaction 6002, or the same
// files taken from a media file) read into a company record: the enterprise's
// basic data from the enciphered archive "qyjbxx.zip" (or a plain enterprise
// XML), its filing flags from "qyxgxx.xml", and the registration serials of the
// units a unified payer pays for from "tfdw.xml" (into the shared value
// BTFDWDJXHLIST). When the bureau sends several enterprises the user chooses one
// through the manager's company-selection event and a confirmation.
//
// TKjywrAnswerFiles is the manager's worker for this reading: its operations are
// the manager's own (they trace and report under "TDKDJManager." names, into the
// manager's error record); none raises.
#pragma once

#include <string>
#include <vector>

#include "frame/com.h"
#include "frame/host/error_info_intf.h"
#include "frame/host/kjywr_intf.h"
#include "frame/host/service_factory_intf.h"
#include "frame/scope.h"
#include "support/xml.h"
#include "withholding/dkdj_reg_info.h"

namespace vv {

// The answer files by name (without folder, letter case ignored).
inline constexpr const char* kEnterpriseArchiveName = "qyjbxx.zip";
inline constexpr const char* kRelatedInfoFileName = "qyxgxx.xml";
inline constexpr const char* kUnifiedPayerFileName = "tfdw.xml";

inline constexpr const char* kErrDecryptEnterpriseMsg = "解析企业信息文件失败。";
inline constexpr const char* kErrUnzipEnterpriseMsg = "解压缩企业信息文件失败。";
inline constexpr const char* kErrEnterpriseFileBadMsg = "当前获取的企业信息异常，无法保存，请联系主管税务机关处理。";
inline constexpr int kErrNoEnterpriseInfo = 2001008;
inline constexpr const char* kErrNoEnterpriseInfoMsg = "规则文件信息不正确：未找到扣缴义务人信息文件。";
inline constexpr int kErrSeveralEnterprises = 2001019;
// The service provider's telephone number, shown in the 2001019 text: the user
// setting SysConfig/ServiceProviderTel, this default when it is not set.
inline constexpr const char* kServiceProviderTelSection = "SysConfig";
inline constexpr const char* kServiceProviderTelIdent = "ServiceProviderTel";
inline constexpr const char* kServiceProviderTel = "400-000-0000";
inline constexpr const char* kNoSelectionEventLog = "报验户企业选择事件为空。";
inline constexpr const char* kErrNoSelectionEventMsg = "报验户选择启动异常，请联系服务提供商。";
inline constexpr int kErrNoCompanyChosen = 2001018;
inline constexpr const char* kErrNoCompanyChosenMsg = "单位注册失败，请检查填写信息。";
// The answer of Confirm that asks for the choice again.
inline constexpr int kConfirmChooseAgain = 2;

// "系统异常，请联系服务提供商（tel）！"
std::string SeveralEnterprisesMessage();

class TKjywrAnswerFiles {
 public:
  // errorInfo is the manager's error record: every failure is left there.
  // onSelectCompany is the manager's company-selection event (may be empty).
  TKjywrAnswerFiles(ComPtr<IErrorInfo> errorInfo, TSelectCompanyEvent onSelectCompany)
      : FErrorInfo(std::move(errorInfo)), FOnSelectCompany(std::move(onSelectCompany)) {}

  // Fills info's properties from the answer files fileList (paths, read in list
  // order). 0 when the record was filled; -1 with the reason in the error record
  // (an exception with 1000001). The record is changed in place, also when the
  // call fails after the mapping began; an enterprise without a row to read
  // (2001008) leaves it untouched. The decrypted archive and the folder it
  // was unpacked into are removed before the call returns, whatever happens.
  // Every XML file is read with the safe reader (no network, no entities).
  int GetKjywrInfoByFiles(const std::vector<std::string>& fileList, IKjywrInfo* info);

  // The registration serials of the tfdw.xml file fileName (the texts of the
  // children of "djxhlb", trimmed) joined with ",". On an exception 1000001 is
  // left in the error record and the text built so far is answered; parsed (when
  // given) tells whether the whole file was read.
  std::string phraseBTFDWDJXHLIST(const std::string& fileName, bool* parsed = nullptr);

 private:
  struct EnterpriseAnswer;

  // Reads fileList in order: the enterprise element (the last file that has one
  // wins, an archive through OpenArchive), the related-information file's path and
  // the unified payer's units into the shared value. False with the reason in the
  // error record; an answer file that is no XML raises the user's message.
  bool ReadAnswerFiles(const std::vector<std::string>& fileList, TempPath& made, EnterpriseAnswer& answer);
  // Deciphers and unpacks the archive path (both copies into made) and reads
  // its enterprise file into document. False with the reason in the error record.
  bool OpenArchive(const std::string& path, TempPath& made, XmlDocument& document);
  // Among several enterprises, the one the user chooses and confirms becomes
  // answer's enterprise; a single one stands. False with the reason in the error
  // record.
  bool ChooseEnterprise(IKjywrInfo& info, EnterpriseAnswer& answer);

  ComPtr<IErrorInfo> FErrorInfo;
  TSelectCompanyEvent FOnSelectCompany;
};

}  // namespace vv
