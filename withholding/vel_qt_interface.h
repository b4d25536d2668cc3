// The link to the new-declaration program. The host's platform starts that
// program; before it does, it calls GetVQTStartParams, which checks the start
// parameters, writes them with a launch token into a JSON file and hands back the
// argument text naming that file. The parameter file keeps one name for the life of
// the process and is rewritten with a fresh token at every start.
//
// The launch token is the local time "yyyymmddhhnnss" encrypted by AesEncryptToHex
// (128-bit key, zero padding, length header): 48 upper-case hex digits. Its key is
// the user setting VQTTokenKey of section SysConfig, sixteen printable ASCII
// characters that the new-declaration program knows too; without the setting the
// installation's default stands. The key is never traced or logged.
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
inline constexpr const char* kDefaultVQTTokenKey = "vvQMNG#Launch@24";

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

// The parameter object behind GetVQTStartParams: the start parameters that were
// last accepted, and the parameter file.
class TVelQTIntf {
 public:
  // The token key as a function that answers it when a token is made; it raises
  // when no usable key is configured.
  using KeySource = std::function<std::string()>;

  // hostDir: the folder (ending in a separator) whose "Temp/" holds the parameter file.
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
  //  paramFile="<path>"  (a blank on either side). Raises vv::Exception
  // "请先执行InitParam。" unless the last InitParam accepted its parameters,
  // "系统异常[临时文件名失败]！" when no file name can be made, and the file's
  // errors when it cannot be written (the old file then stays whole).
  std::string GetRunParam();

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
  // text in GBK with every line ended by CR LF, into path (its folder made when
  // missing) through a temporary file and a rename.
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
};

// The process's one parameter object, made on first call over the host program's
// folder and the token key setting; never freed.
TVelQTIntf& VelQTIntf();

// The token key of the settings (VQTTokenKey, else kDefaultVQTTokenKey). Raises
// vv::Exception when the stored key is not sixteen printable ASCII characters.
std::string VQTTokenKey();

// The running program's full path, and its folder ending in a separator.
std::string RunningExecutable();
std::string HostProgramDir();

// The company list of the new-declaration program for all local agents, in the
// manager's order: a compact JSON array of objects locationCode, nsrsbh, shxydm,
// djxh, companyName; the empty text when there is no local agent.
std::string VQTCompanyListJson();

// The platform's callback before it starts the new-declaration program: sets *p
// to the argument text of GetRunParam, which stays valid until the next call. On
// any failure, logged as "[TDKDJManager-GetVQTStartParams]" and its message, *p
// is left as it was. Never raises.
extern "C" void GetVQTStartParams(const char** p);

// The service-centre program under the folder of product "93" (a separator added
// when missing); empty when that product has no folder.
std::string ServiceCentreProgram(const std::string& productDir);
// Its one argument: the start or stop form with the area code (the first six
// characters of xzqhdm + "000000") and the first 81 agent codes joined by ",".
std::string ServiceCentreArguments(bool start, const std::string& xzqhdm, const std::vector<std::string>& codes);

// A parameter value as a Boolean: True in any letter case or a decimal integer
// other than 0; anything else (the empty text included) is False.
bool ParamValueAsBoolean(const std::string& value);

}  // namespace vv
