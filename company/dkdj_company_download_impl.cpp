#include "company/dkdj_company_download_impl.h"

#include <string>

#include "frame/accessors.h"
#include "frame/error_info.h"
#include "frame/host/required_services.h"
#include "frame/host/service_factory_intf.h"
#include "frame/progress_view.h"
#include "frame/scope.h"
#include "frame/text/dates.h"
#include "frame/text/text.h"
#include "frame/trace.h"

namespace vv {

namespace {

constexpr const char* kProgressText = "正在下载企业信息";
constexpr const char* kProgressCaption = "进度";

// The basic-information members taken as text, in the order of the mapping; a
// member with a setter goes through it (the record does not store it), the others
// through the property of that name.
struct TextMember {
  const char* member;
  const char* prop;
  void (IKjywrInfo::*setter)(const std::string&);
};
constexpr TextMember kBeforeDJRQ[] = {
    {"nsrbm", "SWGLM", nullptr},
    {"nsrmc", "KJYWRMC", nullptr},
};
constexpr TextMember kAfterDJRQ[] = {
    {"kzztdjlx_dm", "KZZTDJLX_DM", nullptr},
    {"kzztdjlx_mc", "KZZTDJLX_MC", nullptr},
    {"bsrxm", "BSRXM", nullptr},
    {"cwfzrxm", "CWFZR", nullptr},
    {"dwlsgx_dm", "DWLSGX_DM", nullptr},
    {"fddbrxm", "FRDB", nullptr},
    {"hy_dm", "HYDM", nullptr},
    {"hy_mc", "HYMC", nullptr},
    {"djzclx_dm", "JJLX", nullptr},
    {"djzclx_mc", "JJLXMC", nullptr},
    {"zcdlxdh", "LXDH", nullptr},
    {"zcdzxzqhsz_dm", "RegionCode", &IKjywrInfo::SetRegionCode},
    {"zcdz", "LXDZ", nullptr},
    {"jdxz_dm", "JDXZDM", nullptr},
    {"ssgly_dm", "SSGLY_DM", nullptr},
    {"scjydyzbm", "YZBM", nullptr},
    {"zgswj_dm", "ZGSWJG", nullptr},
    {"zgswj_mc", "ZGSWJGMC", nullptr},
    {"zgswskfj_dm", "ZGSWSKFJ_DM", nullptr},
    {"zgswskfj_mc", "ZGSWSKFJ_MC", nullptr},
    {"nsrzt_mc", "NSRZT_MC", &IKjywrInfo::SetNSRZT_MC},
};

void SetTexts(const Json& jcxx, IKjywrInfo* info, const auto& members) {
  for (const TextMember& m : members) {
    const std::string value = JsonTextAt(jcxx, m.member);
    if (m.setter)
      (info->*m.setter)(value);
    else
      info->SetPropTextByName(m.prop, value);
  }
}

// A flag that is on exactly when the bureau's text is "1".
std::string FlagText(const Json& kzxx, const char* member) { return JsonTextAt(kzxx, member) == "1" ? "1" : "0"; }
// An integer member; a text that is no number counts 0.
int IntAt(const Json& kzxx, const char* member) { return IntOfText(JsonTextAt(kzxx, member)); }

}  // namespace

TDKDJCompanyDownLoader::TDKDJCompanyDownLoader() : FErrorInfo(NewErrorInfo()) {}

int TDKDJCompanyDownLoader::DoDownLoad(IDKDJRegisteInfo* info, ComPtr<IKjywrInfos>& companies,
                                       IProgressView* progress) {
  return RunGuarded("TDKDJCompanyDownLoader.DoDownLoad", FErrorInfo, kDownloadFailed, [&] {
    // A reason of an earlier download never stands beside this one's result.
    FErrorInfo->Clear();
    // The progress display, finished on every way out.
    ComPtr<IProgressView> view = ProgressOrDefault(progress);
    view->Start(kProgressText, 100, kProgressCaption);
    ProgressGuard finish(view);
    if (!info) throw Exception(kDownloadNoRegInfoMsg);

    // The current company carries the registration's number while the request
    // runs; before the first registration there is none to carry it.
    ComPtr<IKjywrInfo> current = GetCurrentKjywrInfo();
    std::string keptSWDJZH, keptKJYWRBM;
    if (current) {
      keptSWDJZH = current->GetSWDJZH();
      keptKJYWRBM = current->GetKJYWRBM();
      current->SetSWDJZH(info->GetKJYWRBM());
      current->SetKJYWRBM(info->GetKJYWRBM());
    }
    ScopeExit restore("TDKDJCompanyDownLoader.DoDownLoad", [&] {
      if (!current) return;
      current->SetSWDJZH(keptSWDJZH);
      current->SetKJYWRBM(keptKJYWRBM);
    });

    // The request of the mode, sent.
    ComPtr<IJsonRequest> request;
    if (OrganizeRequest(info, request) != 0) return kDownloadFailed;
    ComPtr<IJsonService> channel = RequireJsonService();
    const int executed = channel->Execute(request.get());

    // No answer, a failed exchange, or the companies of the answer.
    if (request->GetResponse().empty()) {
      FErrorInfo->SetMsg(kDownloadNoAnswerMsg);
      return kDownloadNoAnswer;
    }
    // Any result but success is a failure: an answer that came with one is not trusted.
    if (executed != 0) {
      FErrorInfo->Assign(channel->GetLastError().get());
      return kDownloadFailed;
    }
    return PhraseResponse(info, request.get(), companies);
  });
}

int TDKDJCompanyDownLoader::OrganizeRequest(IDKDJRegisteInfo* info, ComPtr<IJsonRequest>& request) {
  return RunGuarded("TDKDJCompanyDownLoader.OrganizeRequest", FErrorInfo, -1, [&] {
    switch (info->GetRegisteMode()) {
      case kRegisteByNsrsbh:
        return OrganizeRequest_Qyxxxz(info, request);
      case kRegisteByTicket:
        return OrganizeRequest_Bjdddl(info, request);
      case kRegisteByUserAccount:
        return OrganizeRequest_Zjyhrz(info, request);
      default:
        FErrorInfo->SetMsg(kDownloadBadModeMsg);
        return -1;
    }
  });
}

int TDKDJCompanyDownLoader::OrganizeRequest_Qyxxxz(IDKDJRegisteInfo* info, ComPtr<IJsonRequest>& request) {
  return RunGuarded("TDKDJCompanyDownLoader.OrganizeRequest_Qyxxxz", FErrorInfo, -1, [&] {
    Json body = Json::object();
    body["nsrsbh"] = info->GetKJYWRBM();
    body["djxh"] = "";
    body["hqkzxx"] = "Y";
    request = NewRequest(kServiceByNsrsbh, body);
    return 0;
  });
}

int TDKDJCompanyDownLoader::OrganizeRequest_Bjdddl(IDKDJRegisteInfo* info, ComPtr<IJsonRequest>& request) {
  return RunGuarded("TDKDJCompanyDownLoader.OrganizeRequest_Bjdddl", FErrorInfo, -1, [&] {
    Json body = Json::object();
    body["nsrsbh"] = info->GetKJYWRBM();
    body["ticket"] = info->GetParam();
    request = NewRequest(kServiceByTicket, body);
    return 0;
  });
}

int TDKDJCompanyDownLoader::OrganizeRequest_Zjyhrz(IDKDJRegisteInfo* info, ComPtr<IJsonRequest>& request) {
  return RunGuarded("TDKDJCompanyDownLoader.OrganizeRequest_Zjyhrz", FErrorInfo, -1, [&] {
    Json body = Json::object();
    body["name"] = info->GetParam();
    body["password"] = info->GetPassword();
    body["mobile"] = "";
    request = NewRequest(kServiceByAccount, body);
    return 0;
  });
}

ComPtr<IJsonRequest> TDKDJCompanyDownLoader::NewRequest(const char* code, const Json& body) {
  ComPtr<IJsonRequest> request = Required(RequireJsonService()->NewRequest(code), "JSON请求");
  request->SetRequest(DumpJson(body));
  return request;
}

int TDKDJCompanyDownLoader::PhraseResponse(IDKDJRegisteInfo* info, IJsonRequest* request,
                                           ComPtr<IKjywrInfos>& companies) {
  return RunGuarded("TDKDJCompanyDownLoader.PhraseResponse", FErrorInfo, -1, [&] {
    // Text that is no JSON raises here.
    const Json answer = ParseJson(request->GetResponse());
    // The list made, or emptied, before anything of the answer goes in.
    ComPtr<IKjywrInfoManager> records = RequireKjywrInfoManager();
    if (!companies) companies = Required(records->NewKjywrInfos(), "企业信息列表");
    companies->Clear();
    // An empty company list is the empty result, not a failure.
    const Json& list = JsonArrayAt(answer, "data.qylist");
    if (list.empty()) return kDownloadEmpty;
    // Element by element, in the answer's order.
    for (const Json& element : list) {
      ComPtr<IKjywrInfo> company = Required(records->NewKjywrInfo(), "企业信息");
      if (PhraseQyxx(element, company.get()) != 0) {
        FErrorInfo->SetMsg(kDownloadBadAnswerMsg);
        return kDownloadFailed;
      }
      // With several companies the last one's number remains.
      if (info->GetRegisteMode() == kRegisteByTicket)
        RequireUserConfig()->WriteString(kCurrentNsrsbhSection, kCurrentNsrsbhIdent, company->GetKJYWRBM());
      company->SetOnlineFlag(info->GetOnlineRegiste());
      companies->Add(company.get());
    }
    return kDownloadFound;
  });
}

int TDKDJCompanyDownLoader::PhraseQyxx(const Json& element, IKjywrInfo* info) {
  return RunGuarded("TDKDJCompanyDownLoader.PhraseQyxx", nullptr, -1, [&] {
    Required(ComPtr<IKjywrInfo>(info), "企业信息");
    const Json& jcxx = JsonObjectAt(element, "jcxx");
    const Json& kzxx = JsonObjectAt(element, "kzxx");

    std::string code = JsonTextAt(jcxx, "shxydm");
    if (code.empty()) code = JsonTextAt(jcxx, "nsrsbh");
    info->SetKJYWRBM(code);
    info->SetSWDJZH(code);
    const std::string djxh = JsonTextAt(jcxx, "djxh");
    info->SetDJXH(djxh);
    SetTexts(jcxx, info, kBeforeDJRQ);
    TDateTime registered = kMinDateTime;
    if (!TryStrToDateTime(JsonTextAt(jcxx, "djrq"), registered, ProcessFormatSettings())) registered = kMinDateTime;
    info->SetPropTextByName("DJRQ", FormatDateTime(kPropertyDateTimeFormat, registered, ModuleFormatSettings()));
    SetTexts(jcxx, info, kAfterDJRQ);
    info->SetDownloadFlag(1);
    info->SetDJXHFlag(djxh.empty() ? "N" : "Y");

    info->SetPropTextByName("SFTDHY", FlagText(kzxx, "sftdhy"));
    info->SetPropTextByName("SFZDGS", FlagText(kzxx, "sfzdgs"));
    info->SetPropTextByName("FBMSBBABZ", std::to_string(IntAt(kzxx, "fbmsbbabz")));
    info->SetPropTextByName("SFTFDW", std::to_string(IntAt(kzxx, "istfdw")));
    const bool ownFlags = IntAt(kzxx, "kznjba") == 1;
    info->SetPropTextByName("NJBABZ", std::to_string(ownFlags ? IntAt(kzxx, "njbabz") : 1));
    info->SetPropTextByName("NJLQBABZ", std::to_string(ownFlags ? IntAt(kzxx, "njlqbabz") : 1));

    // The units a unified payer pays for, when the answer names them (an empty
    // array names none and clears the list).
    if (HasJsonPath(kzxx, "btfdwlist")) {
      std::string serials;
      bool first = true;
      for (const Json& unit : JsonArrayAt(kzxx, "btfdwlist")) {
        if (!first) serials += ",";
        serials += JsonTextAt(unit, "djxh");
        first = false;
      }
      ComPtr<INamedValueList> shared = RequireSharedValues();
      shared->Remove(kBTFDWDJXHListName);
      shared->SetValues(kBTFDWDJXHListName, {serials});
      info->SetBTFDWList(serials);
    }
    return 0;
  });
}

}  // namespace vv
