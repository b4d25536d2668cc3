// The approved-information download: the tax bureau's current view of a company
// (its record refreshed from the answer) and the rule groups that steer the client
// for it, kept in table PZB_NEW one row per company and group.
//
// Two roads. The network one asks JSON service J042, naming the company and the
// groups stored with their digests, maps the answer's company onto the record and
// writes the groups it brings in one transaction: a failing group leaves every
// stored group as it was. The media one has the withholding-agent manager import
// the company from a media file while the company is made current.
//
// The downloader never saves the company record; its caller does after a success.
// Every member of the bureau's answer is read with the type it must have: text that
// is no JSON, a missing object and a member of another type end in the failure
// result with a reason, never in a crash.
#pragma once

#include <string>

#include "frame/com.h"
#include "frame/host/error_info_intf.h"
#include "frame/host/kjywr_intf.h"
#include "frame/host/net_intf.h"
#include "frame/host/progress_view_intf.h"
#include "support/json.h"

namespace vv {

// The service of the approved information.
inline constexpr const char* kServiceHdxx = "J042";

// The rule-group keys, in the order they are stored.
inline constexpr const char* kRuleGroupKeys[] = {
    "sdxxGz", "ssxdGz",  "gjhdqGz", "zyxxGz",   "pjgzxxGz", "jcfyxxGz", "syjkbxxxGz",
    "gjjxxGz", "zzlxGz", "jmxxGz",  "shcaGz",   "zdgsxxGz", "njxxGz",   "xlGz",
    "jzdzGz", "jdxzGz",  "dztxfsGz", "khyhGz",  "nsrgxGz",  "zxkcdmGz", "xtcsGz",
};

// The downloader's texts, stored alone (SetMsg).
inline constexpr const char* kHdxxNoAnswerMsg = "网络异常，未收到反馈信息。";
inline constexpr const char* kHdxxBadQyxxMsg = "解析企业信息报文出错。";
// An answer naming another company than the one asked for (code 1).
inline constexpr const char* kHdxxOtherCompanyFmt = "核定信息反馈的登记序号【%s】与本企业登记序号【%s】不一致，未保存。";
// Logged (after the operation's name) when no answer text came.
inline constexpr const char* kHdxxBadAnswerLog = "反馈报文不合法";

// The usage statistics, the milliseconds of one call each.
inline constexpr const char* kHdxxNetStat = "updateRulesNetConsume";
inline constexpr const char* kHdxxMediaStat = "updateRulesMediaConsume";

struct IDKDJHdxxDownLoader : IInterface {
  static constexpr Guid kIID = "{6F0E9C52-3B1A-4C7D-9E28-5D4A1B7C3F60}"_guid;
  using Parent = IInterface;

  // The reason of the last failure.
  virtual ComPtr<IErrorInfo> GetErrorInfo() = 0;
  // Asks the bureau (J042) for info's approved information: info takes the
  // answer's company values and the answer's rule groups are stored for info's
  // KJYWRID. 0 done, -1 with the reason in the error record. progress may be none.
  virtual int DoDownLoad(IKjywrInfo* info, IProgressView* progress) = 0;
  // Imports info's data from the media file fileName (blanks around it ignored)
  // through the withholding-agent manager, info made current meanwhile; info then
  // holds the refreshed company. 0 done, -1 with the reason. progress may be none.
  virtual int DoImportMedia(IKjywrInfo* info, const std::string& fileName, IProgressView* progress) = 0;
};

class TDKDJHdxxDownLoader final : public Implements<RefCountedObject, IDKDJHdxxDownLoader> {
 public:
  // The error record from the host's NewErrorInfo; raises when the host has none.
  TDKDJHdxxDownLoader();

  ComPtr<IErrorInfo> GetErrorInfo() override { return FErrorInfo; }
  int DoDownLoad(IKjywrInfo* info, IProgressView* progress) override;
  int DoImportMedia(IKjywrInfo* info, const std::string& fileName, IProgressView* progress) override;

  // The groups stored for info as the request lists them, into groups (an array of
  // {"name": LXID, "md5": MD5BM}): 0, or -1 with the reason.
  int GetGzXX(IKjywrInfo* info, Json& groups);
  // The answer of request onto info and PZB_NEW: 0, or -1 with the reason.
  int PhraseRequest(IJsonRequest* request, IKjywrInfo* info);
  // The answer's company (none when the answer has none) onto info: 0 or -1.
  int DealWithQyxx(const Json* qyxx, IKjywrInfo* info);
  // The answer's groups (none when the answer has none) into PZB_NEW for info, all
  // or none: 0 or -1.
  int DealWithGzxx(const Json* gzwj, IKjywrInfo* info);

 private:
  // One group of gzwj by key, inserted or updated; an absent key writes nothing.
  int SaveGzxx(const Json* gzwj, IKjywrInfo* info, const char* key);

  ComPtr<IErrorInfo> FErrorInfo;
};

}  // namespace vv
