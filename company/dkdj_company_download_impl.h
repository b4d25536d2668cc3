// The company-list download: which companies the user may register, asked of the
// tax bureau's JSON services by the registration's mode (J034 by taxpayer number,
// J035 by a ticket of another program, J036 by a user account) and turned into
// new, unsaved company records.
//
// The bureau's answer is read member by member: text that is no JSON, a missing
// object or array and a member of another type than the one read all end in the
// failure result with a reason, never in a crash. The J035 and J036 requests carry
// a ticket and a password: no request text is traced or logged.
#pragma once

#include <string>

#include "frame/com.h"
#include "frame/host/dkdj_company_mgr_intf.h"
#include "frame/host/error_info_intf.h"
#include "frame/host/kjywr_intf.h"
#include "frame/host/net_intf.h"
#include "frame/host/progress_view_intf.h"
#include "support/json.h"

namespace vv {

// DoDownLoad's results.
inline constexpr int kDownloadFound = 0;
inline constexpr int kDownloadEmpty = 1;     // the answer lists no company
inline constexpr int kDownloadNoAnswer = 2;  // no answer text came
inline constexpr int kDownloadFailed = -1;

// The downloader's texts, stored alone (SetMsg).
inline constexpr const char* kDownloadNoAnswerMsg = "网络异常，未收到反馈信息。";
inline constexpr const char* kDownloadBadModeMsg = "注册失败，不支持的注册类型。";
inline constexpr const char* kDownloadBadAnswerMsg = "解析企业信息报文出错。";
inline constexpr const char* kDownloadNoRegInfoMsg = "未传入注册信息。";

// The services by registration mode 0, 1 and 2.
inline constexpr const char* kServiceByNsrsbh = "J034";
inline constexpr const char* kServiceByTicket = "J035";
inline constexpr const char* kServiceByAccount = "J036";

// The ticket mode keeps the downloaded company's number in the user settings.
inline constexpr const char* kCurrentNsrsbhSection = "CurrentNsrsbh_BJ";
inline constexpr const char* kCurrentNsrsbhIdent = "CurrentNsrsbh";

struct IDKDJCompanyDownLoader : IInterface {
  static constexpr Guid kIID = "{C0B4F094-7D4F-4473-B905-464DA42F097C}"_guid;
  using Parent = IInterface;

  // The reason of the last failure.
  virtual ComPtr<IErrorInfo> GetErrorInfo() = 0;
  // The companies the bureau answers for info into companies (made when none,
  // cleared first): kDownloadFound, kDownloadEmpty, kDownloadNoAnswer, or
  // kDownloadFailed with the reason in the error record. progress may be none.
  virtual int DoDownLoad(IDKDJRegisteInfo* info, ComPtr<IKjywrInfos>& companies, IProgressView* progress) = 0;
};

class TDKDJCompanyDownLoader final : public Implements<RefCountedObject, IDKDJCompanyDownLoader> {
 public:
  // The error record from the host's NewErrorInfo; raises when the host has none.
  TDKDJCompanyDownLoader();

  ComPtr<IErrorInfo> GetErrorInfo() override { return FErrorInfo; }
  int DoDownLoad(IDKDJRegisteInfo* info, ComPtr<IKjywrInfos>& companies, IProgressView* progress) override;

  // The request of info's mode in request: 0, or -1 with the reason.
  int OrganizeRequest(IDKDJRegisteInfo* info, ComPtr<IJsonRequest>& request);
  int OrganizeRequest_Qyxxxz(IDKDJRegisteInfo* info, ComPtr<IJsonRequest>& request);  // J034
  int OrganizeRequest_Bjdddl(IDKDJRegisteInfo* info, ComPtr<IJsonRequest>& request);  // J035
  int OrganizeRequest_Zjyhrz(IDKDJRegisteInfo* info, ComPtr<IJsonRequest>& request);  // J036
  // The answer's companies into companies: kDownloadFound, kDownloadEmpty or -1.
  int PhraseResponse(IDKDJRegisteInfo* info, IJsonRequest* request, ComPtr<IKjywrInfos>& companies);
  // One element of the answer's company list onto info: 0, or -1 after a log line
  // (there is no error record to keep the reason in; the caller reports).
  static int PhraseQyxx(const Json& element, IKjywrInfo* info);

 private:
  // A new request of the service code with body as its text.
  static ComPtr<IJsonRequest> NewRequest(const char* code, const Json& body);

  ComPtr<IErrorInfo> FErrorInfo;
};

}  // namespace vv
