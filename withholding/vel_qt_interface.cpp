/*
 * Prepares the start of the new-declaration program and forms the path and argument of the
 * service-centre program. GetVQTStartParams drives the main path: it gathers the program path,
 * entry mark and company list, has InitParam check and keep them, then calls GetRunParam, which
 * builds the JSON with a new token, writes it to the parameter file and returns the argument text.
 * InitParam must accept its values before GetRunParam can run. The callback receives no object, so
 * it finds its link in the frame's state, where ServeVQTCallback puts it and
 * StopServingVQTCallback removes it. Failures on this path travel as exceptions up to RunGuarded.
 */
#include "withholding/vel_qt_interface.h"

#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "frame/accessors.h"
#include "frame/clock.h"
#include "frame/exceptions.h"
#include "frame/frame_state.h"
#include "frame/guid.h"
#include "frame/host/global_access_intf.h"
#include "frame/host/required_services.h"
#include "frame/host/kjywr_intf.h"
#include "frame/text/dates.h"
#include "frame/text/file_text.h"
#include "frame/text/params.h"
#include "frame/text/text.h"
#include "frame/trace.h"
#include "support/gbk.h"
#include "withholding/aes.h"

namespace vv {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kTokenTimeFormat = "yyyymmddhhnnss";
constexpr size_t kTokenKeyLength = 16;
constexpr const char* kParamFolder = "Temp/";
constexpr const char* kParamFileExt = ".json";
constexpr const char* kServiceCentreFile = "Startup/riZoVeZavudEri/dizavaZeradero.exe";
constexpr size_t kAreaCodeLength = 6;
constexpr size_t kServiceCentreAgents = 81;

// The members every company of the list must carry as non-empty text.
constexpr const char* kRequiredCompanyMembers[] = {"nsrsbh", "companyName", "locationCode"};

// Bytes that are not valid UTF-8 become the replacement character; the library's default handler
// would throw instead. An indent of -1 gives compact text on one line, as the refusal message and
// the company list use it.
std::string Dump(const Json& json, int indent = -1) {
  return json.dump(indent, ' ', false, Json::error_handler_t::replace);
}

// A member of another JSON type counts as missing: "nsrsbh": 123 fails just as an absent or empty
// one does.
bool IsNonEmptyText(const Json& object, const char* member) {
  auto it = object.find(member);
  return it != object.end() && it->is_string() && !it->get_ref<const std::string&>().empty();
}

// A new random (version 4) GUID in its braced upper-case text form.
std::string NewGuidText() {
  Guid guid;
  uint8_t bytes[16];
  // Without random bytes no name is made, so the failure is raised before any file is touched.
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw Exception(kNoTempFileNameMsg);
  guid.d1 = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
  guid.d2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
  // The mask clears the top four bits and the OR puts the version digit 4 there: bytes AB CD give
  // 0BCD, then 4BCD.
  guid.d3 = static_cast<uint16_t>(((bytes[6] << 8) | bytes[7]) & 0x0FFF) | 0x4000;
  std::copy(bytes + 8, bytes + 16, guid.d4);
  // The top two bits become binary 10, the variant mark of a standard GUID: FF becomes BF, 00
  // becomes 80.
  guid.d4[0] = static_cast<uint8_t>((guid.d4[0] & 0x3F) | 0x80);
  return guid.ToString();
}

// text with every line break made CR LF and CR LF after the last line.
std::string WithCrLfLines(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16 + 2);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      // Steps over the LF of a CR LF pair so that the pair counts as one break. "a\r\nb\rc"
      // becomes "a\r\nb\r\nc\r\n", and text already in this form comes out unchanged.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "\r\n";
    } else {
      out += text[i];
    }
  }
  if (!out.empty() && out.back() != '\n') out += "\r\n";
  return out;
}

// The link the platform's callback serves, in the frame's state: a manager's link,
// never owned here.
struct VQTCallbackTarget {
  // Null means that no manager serves the callback, which then refuses to start.
  TVelQTIntf* link = nullptr;
};

}  // namespace

// --- TVelQTIntf --------------------------------------------------------------------------

TVelQTIntf::TVelQTIntf(std::string hostDir, KeySource tokenKey)
    : hostDir_(std::move(hostDir)), tokenKey_(std::move(tokenKey)) {}

// The first failing check decides the message. The company list comes last because it is the one
// value that has to be parsed.
bool TVelQTIntf::CheckParams(const std::string& aPellarExeFile, const std::string& aEntryMark,
                             const std::string& aCurNsrsbh, const std::string& aCompanyListJsonStr,
                             const std::string& aGDSVer, const std::string& aLoginChannel, std::string& aMsg) {
  auto refuse = [&aMsg](std::string reason) {
    aMsg = std::move(reason);
    return false;
  };
  std::error_code ec;
  // With the error code overload, a path that cannot be examined gives false and the ordinary
  // refusal, not a filesystem exception.
  if (aPellarExeFile.empty() || !std::filesystem::is_regular_file(aPellarExeFile, ec))
    return refuse(kNoPellarExeFileMsg);
  if (aEntryMark != "PC" && aEntryMark != "VQT") return refuse(kBadEntryMarkMsg);
  if (aGDSVer.size() != 1 || aGDSVer[0] < '1' || aGDSVer[0] > '3') return refuse(kBadGDSVerMsg);
  if (aCurNsrsbh.empty()) return refuse(kNoCurNsrsbhMsg);
  if (aLoginChannel.empty()) return refuse(kNoLoginChannelMsg);
  if (aCompanyListJsonStr.empty()) return refuse(kNoCompanyListMsg);

  // The false argument turns parse exceptions off; malformed text yields a discarded value, which
  // the next line refuses together with JSON that is not an array.
  const Json list = Json::parse(aCompanyListJsonStr, nullptr, false);
  if (list.is_discarded() || !list.is_array()) return refuse(kBadCompanyListMsg);
  if (list.empty()) return refuse(kEmptyCompanyListMsg);
  for (const Json& company : list) {
    // The member checks run only for objects, and one incomplete company refuses the whole list,
    // with that company's JSON added to the message.
    const bool complete = company.is_object() && std::all_of(std::begin(kRequiredCompanyMembers),
                                                             std::end(kRequiredCompanyMembers),
                                                             [&](const char* m) { return IsNonEmptyText(company, m); });
    if (!complete) return refuse(kIncompleteCompanyMsg + Dump(company));
  }
  return true;
}

bool TVelQTIntf::InitParam(const std::string& aPellarExeFile, const std::string& aEntryMark,
                           const std::string& aCurNsrsbh, const std::string& aCompanyListJsonStr,
                           const std::string& aGDSVer, const std::string& aLoginChannel, std::string& aMsg) {
  // The flag follows the latest call, so a refusal also blocks GetRunParam for values accepted
  // earlier, although the fields still hold them.
  FInited = CheckParams(aPellarExeFile, aEntryMark, aCurNsrsbh, aCompanyListJsonStr, aGDSVer, aLoginChannel, aMsg);
  if (!FInited) return false;
  FPellarExeFile = aPellarExeFile;
  FEntryMark = aEntryMark;
  FCurNsrsbh = aCurNsrsbh;
  FCompanyListJsonStr = aCompanyListJsonStr;
  FGDSVer = aGDSVer;
  FLoginChannel = aLoginChannel;
  return true;
}

const std::string& TVelQTIntf::GetRunParam() {
  if (!FInited) throw Exception(kInitParamFirstMsg);
  // The JSON, and with it the token, is made before the file is touched, so a missing or malformed
  // key leaves an earlier parameter file as it was.
  const std::string json = BuildParamJson();
  const std::string path = GetParamFileName();
  SaveParamFile(json, path);
  FRunParam = " paramFile=\"" + path + "\" ";
  return FRunParam;
}

std::string TVelQTIntf::BuildParamJson() {
  if (!FInited) return "";
  Json companyList;
  companyList["defaultCompany"] = FCurNsrsbh;
  // Parsing may throw here, but the text was stored only after CheckParams had parsed it. Each
  // company goes out whole, including members that were not checked.
  companyList["companys"] = Json::parse(FCompanyListJsonStr);
  companyList["loginChannel"] = FLoginChannel;
  Json root;
  root["qmExeFile"] = FPellarExeFile;
  root["token"] = MakeToken();
  root["entryMark"] = FEntryMark;
  root["companyList"] = std::move(companyList);
  root["gdsVer"] = FGDSVer;
  return Dump(root, 2);
}

std::string TVelQTIntf::GetParamFileName() {
  // The name is kept only once it is complete; if NewGuidText raises, FParamFile stays empty and
  // the next call tries again.
  if (FParamFile.empty()) FParamFile = hostDir_ + kParamFolder + NewGuidText() + kParamFileExt;
  return FParamFile;
}

std::string TVelQTIntf::MakeToken() {
  // The format yields 14 digits, "nn" being the minutes: 9:05:07 on 3 April 2024 gives
  // 20240403090507. The key source is asked anew for each token.
  const std::string time = FormatDateTime(kTokenTimeFormat, Now());
  return AesEncryptToHex(time, tokenKey_(), false, 0);
}

void TVelQTIntf::SaveParamFile(const std::string& text, const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(path).parent_path();
  if (!folder.empty()) {
    std::error_code ec;
    // Only the folders above the last one are made here, with default permissions; the last is
    // left to mkdir, which can set its mode at creation.
    fs::create_directories(folder.parent_path(), ec);
    if (ec) throw EFileStreamError("Cannot create folder " + folder.string() + ". " + ec.message());
    // The folder itself owner-only from its making on, and narrowed when it was made wider.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
      throw EFileStreamError("Cannot create folder " + folder.string() + ". " + std::strerror(errno));
    // An existing entry passes mkdir's EEXIST test whatever it is, so its kind is checked here.
    // lstat does not follow links, so a symbolic link to a folder is refused too.
    struct stat st{};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      throw EFileStreamError("Cannot create folder " + folder.string() + ". Not a folder");
    // 0077 covers the group and other bits: mode 0755 leaves 0055 and is narrowed, while 0700
    // leaves 0 and needs no chmod.
    if ((st.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
      throw EFileStreamError("Cannot restrict folder " + folder.string() + ". " + std::strerror(errno));
  }
  // Line ends are made before the conversion, while the text is still in the encoding the JSON was
  // built in.
  SaveStringToFile(ToGbk(WithCrLfLines(text)).bytes, path, FileAccess::kOwnerOnly);
}

// Only the pointer is stored and a later call replaces it, so the link must outlive its service or
// be withdrawn with StopServingVQTCallback.
void ServeVQTCallback(TVelQTIntf* link) { FrameOwned<VQTCallbackTarget>().link = link; }

void StopServingVQTCallback(TVelQTIntf* link) {
  VQTCallbackTarget& target = FrameOwned<VQTCallbackTarget>();
  // The comparison matters when a newer manager has taken over: the older one's ending must not
  // remove the newer link.
  if (target.link == link) target.link = nullptr;
}

std::string VQTTokenKey() {
  const std::string key = RequireUserConfig()->ReadString(kVQTTokenKeySection, kVQTTokenKeyIdent, "");
  if (key.empty()) throw Exception(kNoTokenKeyMsg);
  // Bytes above 7E fail whether char is signed or not: as signed they are negative and below 20,
  // as unsigned they exceed 7E.
  const bool printable = std::all_of(key.begin(), key.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
  if (key.size() != kTokenKeyLength || !printable) throw Exception(kBadTokenKeyMsg);
  return key;
}



// --- the host program ----------------------------------------------------------------------

std::string RunningExecutable() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) throw Exception("无法确定当前程序路径：" + ec.message());
  return exe.string();
}


// --- the callback ----------------------------------------------------------------------------

std::string VQTCompanyListJson() {
  ComPtr<IKjywrInfos> agents;
  if (Required(KjywrInfoManager(), "扣缴义务人信息管理接口")->FindByTaxNo(agents, "", 1) != 0 || !agents)
    throw Exception("读取本地扣缴义务人失败。");
  Json list = Json::array();
  for (int i = 0; i < agents->GetCount(); ++i) {
    ComPtr<IKjywrInfo> agent = Required(agents->Get(i), "企业信息");
    std::string location = agent->GetLocationCode();
    if (location.empty()) {
      const std::string region = agent->GetRegionSourceCode();
      // Without a location code, up to six characters after the first of the region code are used:
      // "1440100" gives "440100". A region code of one character or none leaves the location
      // empty, and CheckParams then refuses the list.
      location = region.size() > 1 ? region.substr(1, 6) : "";
    }
    Json company;
    company["locationCode"] = location;
    company["nsrsbh"] = agent->GetKJYWRBM();
    company["shxydm"] = "";
    company["djxh"] = agent->GetDJXH();
    company["companyName"] = agent->GetKJYWRMC();
    list.push_back(std::move(company));
  }
  // No agents gives empty text rather than "[]", so InitParam answers with kNoCompanyListMsg, not
  // kEmptyCompanyListMsg.
  return list.empty() ? "" : Dump(list);
}

extern "C" void GetVQTStartParams(const char** p) {
  RunGuarded("TDKDJManager-GetVQTStartParams", static_cast<IErrorInfo*>(nullptr), [&] {
    TVelQTIntf* link = FrameOwned<VQTCallbackTarget>().link;
    if (!link) throw Exception(kNoVQTLinkMsg);
    ComPtr<IPlatformManager> platform = Required(GetPlatformManager(), "平台管理接口");
    // The entry mark and every local agent.
    const char* mark = platform->IsVQT() || platform->IsVQT2() ? "VQT" : "PC";
    const std::string list = VQTCompanyListJson();
    // A refusal is the failure, with InitParam's own reason.
    std::string message;
    // The tax bureau number goes in as decimal text, and CheckParams accepts only 1, 2 or 3.
    if (!link->InitParam(RunningExecutable(), mark, Required(GetCurrentKjywrInfo(), "当前扣缴义务人")->GetKJYWRBM(),
                         list, std::to_string(platform->GetTaxBureau()), "QMNG", message))
      throw Exception(message);
    // The link keeps the text, so that the platform can read it after the call.
    const std::string& text = link->GetRunParam();
    // Reached only when every step before it succeeded. The pointer leads into the link's own
    // string, so it ends with the link or its next GetRunParam.
    if (p) *p = text.c_str();
  });
}

// --- the service centre ------------------------------------------------------------------------

std::string ServiceCentreProgram(const std::string& productDir) {
  if (productDir.empty()) return "";
  return productDir + (productDir.back() == '/' ? "" : "/") + kServiceCentreFile;
}

std::string ServiceCentreArguments(bool start, const std::string& xzqhdm, const std::vector<std::string>& codes) {
  // Padding before cutting always gives six characters: "4401" becomes "440100", empty text
  // becomes "000000", and a longer code loses its tail.
  const std::string area = (xzqhdm + "000000").substr(0, kAreaCodeLength);
  RefuseParamSeparator("地区代码", area);
  std::string joined;
  for (size_t i = 0; i < codes.size() && i < kServiceCentreAgents; ++i) {
    // A ";" inside a value would end its field early and shift the rest of the argument. Codes
    // past the limit are neither checked nor sent.
    RefuseParamSeparator("扣缴义务人编码", codes[i]);
    joined += (joined.empty() ? "" : ",") + codes[i];
  }
  return std::string("ChannelId=dkdj;AreaCode=") + area + ";Mode=" + (start ? "start" : "stop") +
         ";RegNsrsbh=" + joined;
}

bool ParamValueAsBoolean(const std::string& value) {
  if (SameText(value, "true")) return true;
  // Holds the index of the first digit: 1 after a sign, otherwise 0.
  size_t digits = value.size() > 0 && (value[0] == '-' || value[0] == '+') ? 1 : 0;
  // Refuses empty text and a lone sign. At most ten digits, leading zeros included, keep the
  // number within long long, so stoll below cannot overflow.
  if (digits == value.size() || value.size() - digits > 10) return false;
  for (size_t i = digits; i < value.size(); ++i)
    if (value[i] < '0' || value[i] > '9') return false;
  const long long number = std::stoll(value);
  // Ten digits can still exceed 32 bits: "2147483647" is true, "2147483648" is false, and "-0" is
  // false as zero.
  return number != 0 && number >= INT32_MIN && number <= INT32_MAX;
}

}  // namespace vv
