// The link to the new-declaration program. The host's platform starts that
// program; before it does, it calls GetVQTStartParams, which checks the start
// parameters, writes them with a launch token into a JSON file and hands back the
// argument text naming that file. The parameter file keeps one name for the life of
// the process and is rewritten with a fresh token at every start.
//
// The launch token is the local time "yyyymmddhhnnss" encrypted by AesEncryptToHex
// (128-bit key, zero padding, length header): 48 upper-case hex digits. Its key is
// the user setting VQTTokenKey of section SysConfig, sixteen printable ASCII
// characters that the new-declaration program knows too. No key is built into the
// library: the host makes one per installation; without it no token is made and
// the start fails with the reason. The key is never traced or logged.
//
// The parameter file holds the token and every local agent's tax number and name,
// so it is written owner-only (0600) in an owner-only folder (0700).
//
// The withholding-agent manager owns the link (one per manager, over the
// sub-application's folder); the platform's callback serves the link of the
// manager that last handed out the callback's address.
//
// The service-centre program of product "93" is started and stopped from here as
// well. Everything runs on the host's user-interface thread; nothing is guarded
// against overlapping calls.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vv {

inline constexpr const char* kVQTTokenKeySection = "SysConfig";
inline constexpr const char* kVQTTokenKeyIdent = "VQTTokenKey";

// The refusals of InitParam, in the order of the checks.
inline constexpr const char* kNoPellarExeFileMsg = "aPellarExeFile个税程序 参数的文件不存在。";
inline constexpr const char* kBadEntryMarkMsg = "aEntryMark入口标记 参数值范围不正确。";
inline constexpr const char* kBadGDSVerMsg = "aGDSVer国地税版本 参数值不正确，应该为1 或 2 或 3。";
inline constexpr const char* kNoCurNsrsbhMsg = "aCurNsrsbh当前税号 参数值不能为空。";
inline constexpr const char* kNoLoginChannelMsg = "aLoginChannel登录渠道 参数值不能为空。";
inline constexpr const char* kNoCompanyListMsg = "aCompanyListJsonStr企业列表 参数值不能为空。";
inline constexpr const char* kEmptyCompanyListMsg = "企业列表不能为空。";
inline constexpr const char* kBadCompanyListMsg = "aCompanyListJsonStr 参数值错误。";
inline constexpr const char* kIncompleteCompanyMsg = "企业信息不完整，请检查：";
// The failures of GetRunParam.
inline constexpr const char* kInitParamFirstMsg = "请先执行InitParam。";
inline constexpr const char* kNoTempFileNameMsg = "系统异常[临时文件名失败]！";
// The token key's refusals.
inline constexpr const char* kNoTokenKeyMsg = "未设置新版申报令牌密钥（SysConfig/VQTTokenKey），无法生成启动令牌。";
inline constexpr const char* kBadTokenKeyMsg = "新版申报令牌密钥设置不正确，应为16个可打印ASCII字符。";
// The callback's refusal when no manager serves it.
inline constexpr const char* kNoVQTLinkMsg = "打扣代缴系统管理接口尚未提供新版申报参数。";

// The parameter object behind GetVQTStartParams: the start parameters that were
// last accepted, and the parameter file.
class TVelQTIntf {
 public:
  // The token key as a function that answers it when a token is made; it raises
  // when no usable key is configured.
  using KeySource = std::function<std::string()>;

  // hostDir: the folder (ending in a separator) whose "Temp/" holds the parameter
  // file: the sub-application's folder as the host names it.
  TVelQTIntf(std::string hostDir, KeySource tokenKey);
  TVelQTIntf(const TVelQTIntf&) = delete;
  TVelQTIntf& operator=(const TVelQTIntf&) = delete;

  // Checks the parameters (CheckParams) and, when they pass, keeps them. True when
  // accepted; False with the reason in aMsg and the values kept before left as
  // they were. Either way the outcome decides whether GetRunParam may run.
  bool InitParam(const std::string& aPellarExeFile, const std::string& aEntryMark, const std::string& aCurNsrsbh,
                 const std::string& aCompanyListJsonStr, const std::string& aGDSVer,
                 const std::string& aLoginChannel, std::string& aMsg);
  // Writes the parameter file with a fresh token and answers the argument text
  //  paramFile="<path>"  (a blank on either side), which stays valid until the
  // next GetRunParam or the object's end. Raises vv::Exception
  // "请先执行InitParam。" unless the last InitParam accepted its parameters,
  // "系统异常[临时文件名失败]！" when no file name can be made, the token key's
  // refusal, and the file's errors when it cannot be written (the old file then
  // stays whole).
  const std::string& GetRunParam();

  // The parameter file's path; made on first call, then the same for this object's life.
  std::string GetParamFileName();
  // The file's content as written (before GBK and CR LF): empty while no
  // parameters are accepted.
  std::string BuildParamJson();
  // A fresh launch token.
  std::string MakeToken();

 private:
  static bool CheckParams(const std::string& aPellarExeFile, const std::string& aEntryMark,
                          const std::string& aCurNsrsbh, const std::string& aCompanyListJsonStr,
                          const std::string& aGDSVer, const std::string& aLoginChannel, std::string& aMsg);
  // text in GBK with every line ended by CR LF, into path through a temporary
  // file and a rename, owner-only; its folder is made owner-only when missing and
  // narrowed to the owner when it is wider.
  static void SaveParamFile(const std::string& text, const std::string& path);

  std::string hostDir_;
  KeySource tokenKey_;

  bool FInited = false;
  std::string FParamFile;
  std::string FPellarExeFile;
  std::string FEntryMark;
  std::string FCurNsrsbh;
  std::string FCompanyListJsonStr;
  std::string FGDSVer;
  std::string FLoginChannel;
  std::string FRunParam;
};

// Makes link the one the platform's callback serves (none: no link); a link that
// ends stops serving first.
void ServeVQTCallback(TVelQTIntf* link);
// Stops serving link when the callback serves it; another link is left serving.
void StopServingVQTCallback(TVelQTIntf* link);

// The token key of the settings (VQTTokenKey). Raises vv::Exception kNoTokenKeyMsg
// when there is none and kBadTokenKeyMsg when it is not sixteen printable ASCII
// characters.
std::string VQTTokenKey();

// The running program's full path: the client program the new-declaration
// program is told about.
std::string RunningExecutable();

// The company list of the new-declaration program for all local agents, in the
// manager's order: a compact JSON array of objects locationCode, nsrsbh, shxydm,
// djxh, companyName; the empty text when there is no local agent.
std::string VQTCompanyListJson();

// The platform's callback before it starts the new-declaration program: sets *p
// to the argument text of the served link's GetRunParam, which stays valid until
// the next call. On any failure (InitParam's refusal with its own reason), logged
// as "[TDKDJManager-GetVQTStartParams]" and its message, *p is left as it was.
// Never raises.
extern "C" void GetVQTStartParams(const char** p);

// The service-centre program under the folder of product "93" (a separator added
// when missing); empty when that product has no folder.
std::string ServiceCentreProgram(const std::string& productDir);
// Its one argument: the start or stop form with the area code (the first six
// characters of xzqhdm + "000000") and the first 81 agent codes joined by ",".
// Raises vv::Exception when the area code or an agent code holds ";".
std::string ServiceCentreArguments(bool start, const std::string& xzqhdm, const std::vector<std::string>& codes);

// A parameter value as a Boolean: True in any letter case or a decimal integer
// other than 0; anything else (the empty text included) is False.
bool ParamValueAsBoolean(const std::string& value);

}  // namespace vv
