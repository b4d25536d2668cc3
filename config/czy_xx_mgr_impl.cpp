#include "config/czy_xx_mgr_impl.h"

#include <openssl/crypto.h>

#include <span>
#include <string_view>

#include "frame/accessors.h"
#include "frame/clock.h"
#include "frame/error_codes.h"
#include "frame/error_info.h"
#include "frame/exceptions.h"
#include "frame/host/global_access_intf.h"
#include "frame/host/required_services.h"
#include "frame/service_frame.h"
#include "frame/text/text.h"
#include "frame/trace.h"
#include "support/gbk.h"
#include "support/md5.h"

namespace vv {

namespace {

// The post table: the GW column holds the code, the property GW shows the name.
// 办税员 is never offered for choice; only the two conversions know it.
struct Post {
  const char* name;
  const char* code;
  bool listed;
};
constexpr Post kPosts[] = {
    {"人事", "01", true},     {"办税员", "02", false}, {"财务主管", "03", true}, {"会计", "04", true},
    {"企业主", "05", true},   {"出纳", "06", true},    {"其他", "99", true},
};

constexpr const char* kNameTooLongMsg = "姓名长度大于20位";
constexpr const char* kWrongMobileMsg = "请填写正确的手机号码";
constexpr const char* kNoPostMsg = "岗位不能为空！";
constexpr const char* kNoQQMsg = "请输入QQ";
constexpr const char* kNoPostDutyMsg = "请选择岗位职责";
constexpr size_t kMaxNameBytes = 20;
constexpr size_t kMobileBytes = 11;
constexpr size_t kMinPasswordBytes = 8;
constexpr size_t kMaxPasswordBytes = 20;

// The statements of the two saves. Every value is bound, so that neither a
// field's text nor the password's encoded form ever becomes part of SQL text.
constexpr const char* kSelectSQL = "SELECT * FROM CZYXXB";
constexpr const char* kUpdatePasswordSQL = "update CZYXXB set MM = :MM";
constexpr const char* kInsertPasswordSQL =
    "INSERT INTO CZYXXB(XM, SJ, GDDH, GW, LXDZ, MM, SFQY, SFJZMM, GXBZ, GXSJ)  "
    "VALUES(:XM,:SJ,:GDDH,:GW,:LXDZ,:MM,:SFQY,:SFJZMM,:GXBZ,:GXSJ)";
constexpr const char* kUpdateUserSQL =
    "UPDATE CZYXXB set xm = :XM, SJ = :SJ,GDDH = :GDDH,GW = :GW,LXDZ = :LXDZ, SFQY = :SFQY, "
    "SFJZMM= :SFJZMM, GXBZ= :GXBZ, GXSJ=:GXSJ, WYSBH=:WYSBH, QQ = :QQ, GWZZ = :GWZZ ";
constexpr const char* kInsertUserSQL =
    "INSERT INTO CZYXXB(XM, SJ, GDDH, GW, LXDZ, MM, SFQY, SFJZMM, GXBZ, GXSJ, WYSBH, QQ, GWZZ) "
    "VALUES(:XM,:SJ,:GDDH,:GW,:LXDZ,NUll,:SFQY,:SFJZMM,:GXBZ,:GXSJ,:WYSBH,:QQ,:GWZZ)";


int DatabaseFailure(IErrorInfo* errorInfo) {
  errorInfo->SetError(kErrDatabase, kErrDatabaseMsg);
  return kResultFail;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// One field check of the two verify sets: the column it reports and the message
// of its failure ("" when it passes).
struct FieldCheck {
  const char* field;
  std::string message;
};

// The checks both sets begin with: the name's and the mobile's lengths in GBK bytes.
FieldCheck NameCheck(const std::string& xm) {
  return {"XM", GbkByteLength(xm) > kMaxNameBytes ? kNameTooLongMsg : ""};
}
FieldCheck MobileCheck(const std::string& sj) {
  return {"SJ", GbkByteLength(sj) != kMobileBytes ? kWrongMobileMsg : ""};
}

// The first failed check puts its column into fieldName and its message, with
// code 1, into the error record; a pass of all leaves both alone.
int RefuseFirst(IErrorInfo* errorInfo, std::string& fieldName, std::span<const FieldCheck> checks) {
  for (const FieldCheck& check : checks) {
    if (check.message.empty()) continue;
    fieldName = check.field;
    errorInfo->SetError(kErrBusiness, check.message);
    return kResultFail;
  }
  return kResultOk;
}

}  // namespace

// --- the service unit ------------------------------------------------------------------------

const ClassRef kTCZYManagerClass = MakeClassRef<TCZYManager>();

void RegisterCZYManager() { RegisterServiceClassByGUID(ICZYManager::kIID, &kTCZYManagerClass); }
void UnRegisterCZYManager() { UnRegisterServiceClassByGUID(ICZYManager::kIID); }

// --- construction and loading ------------------------------------------------------------------

TCZYManager::TCZYManager() {
  for (const Post& post : kPosts) {
    if (!post.listed) continue;
    FGWNameList.emplace_back(post.name);
    FGWCodeList.emplace_back(post.code);
  }
  FErrorInfo = NewErrorInfo();
  InitCZYXX();  // a failed load is in LastError; the fields stay empty
}

int TCZYManager::InitCZYXX() {
  return RunGuarded("TCZYManager.InitCZYXX", FErrorInfo, kResultFail, [&] {
    ComPtr<IDBQuery> query = RequireDBMechanism()->NewQuery(nullptr);
    query->SetSQL(kSelectSQL);
    if (!query->Open()) return DatabaseFailure(FErrorInfo.get());
    if (query->RecordCount() <= 0) {
      FRowExists = false;
      return kResultOk;
    }
    // The whole row is read before any field takes it, so that a row that does
    // not read leaves the record as it was.
    ComPtr<IDBFields> fields = query->GetFields();
    auto text = [&](const char* column) { return fields->FieldByName(column)->AsWideString(); };
    ComPtr<IBaseFuncs> base = RequireBaseFuncs();
    auto flag = [&](const char* column) {
      return base->TextToBool(std::to_string(fields->FieldByName(column)->AsInteger()));
    };
    std::string xm = text("XM"), sj = text("SJ"), gddh = text("GDDH"), gw = text("GW"), lxdz = text("LXDZ"),
                mm = text("MM"), wysbh = text("WYSBH"), qq = text("QQ"), gwzz = text("GWZZ");
    const bool sfqy = flag("SFQY"), sfjzmm = flag("SFJZMM");
    const int32_t gxbz = fields->FieldByName("GXBZ")->AsInteger();
    const TDateTime gxsj = fields->FieldByName("GXSJ")->AsDateTime();

    FXM = std::move(xm), FSJ = std::move(sj), FGDDH = std::move(gddh), FGW = std::move(gw);
    FLXDZ = std::move(lxdz), FMM = std::move(mm), FWYSBH = std::move(wysbh), FQQ = std::move(qq);
    FGWZZ = std::move(gwzz);
    FSFQY = sfqy, FSFJZMM = sfjzmm, FGXBZ = gxbz, FGXSJ = gxsj;
    FRowExists = true;
    return kResultOk;
  });
}

// --- fields and the post table ---------------------------------------------------------------------

void TCZYManager::SetSFQY(bool value) {
  FSFQY = value;
  // A login that is on asks for the password every time.
  if (value) FSFJZMM = false;
}

std::string TCZYManager::GWNameToCode(const std::string& name) {
  for (const Post& post : kPosts)
    if (!post.listed && name == post.name) return post.code;
  for (size_t i = 0; i < FGWNameList.size(); ++i)
    if (FGWNameList[i] == name) return FGWCodeList[i];
  return "";
}

std::string TCZYManager::GWCodeToName(const std::string& code) const {
  for (size_t i = 0; i < FGWCodeList.size(); ++i)
    if (FGWCodeList[i] == code) return FGWNameList[i];
  for (const Post& post : kPosts)
    if (!post.listed && code == post.code) return post.name;
  return "";
}

std::string TCZYManager::JoinLines(const std::vector<std::string>& list) {
  std::string out;
  for (const std::string& entry : list) out += entry + "\r\n";
  return out;
}

// --- saving -----------------------------------------------------------------------------------------

// Binds the fields both inserts and the record's update write; the flags go as
// the host's Boolean text made an integer.
void TCZYManager::BindRecord(IDBParams* params) {
  ComPtr<IBaseFuncs> base = RequireBaseFuncs();
  params->Add("XM", kDBTypeText, FXM);
  params->Add("SJ", kDBTypeText, FSJ);
  params->Add("GDDH", kDBTypeText, FGDDH);
  params->Add("GW", kDBTypeText, FGW);
  params->Add("LXDZ", kDBTypeText, FLXDZ);
  params->Add("SFQY", kDBTypeInteger, base->BoolToText(FSFQY));
  params->Add("SFJZMM", kDBTypeInteger, base->BoolToText(FSFJZMM));
  params->Add("GXBZ", kDBTypeInteger, int64_t{FGXBZ});
  params->Add("GXSJ", kDBTypeDateTime, FGXSJ);
}

int TCZYManager::SavePassword(const std::string& password) {
  return RunGuarded("TCZYManager.SavePassword", FErrorInfo, kResultFail, [&] {
    // The platform encodes the password's GBK bytes; a host that gives no
    // form must not leave an empty password that nothing matches.
    const std::string encoded =
        RequirePlatformManager()->EncodePassword(ToGbk(password).bytes);
    if (encoded.empty()) throw Exception(kNoEncodedPasswordMsg);
    // Update MM alone, or insert the row with the record's fields.
    ComPtr<IDBCommand> command = RequireDBMechanism()->NewCommand(nullptr);
    ComPtr<IDBParams> params = command->GetParams();
    if (FRowExists) {
      command->SetSQL(kUpdatePasswordSQL);
    } else {
      command->SetSQL(kInsertPasswordSQL);
      BindRecord(params.get());
    }
    params->Add("MM", kDBTypeText, encoded);
    // A failed write changes nothing in memory.
    if (!command->Execute()) return DatabaseFailure(FErrorInfo.get());
    FMM = encoded;
    FRowExists = true;
    return kResultOk;
  });
}

int TCZYManager::SaveUserInfo() {
  return RunGuarded("TCZYManager.SaveUserInfo", FErrorInfo, kResultFail, [&] {
    // The update time is renewed even when the write then fails.
    FGXSJ = Now();
    // Every field but MM; an inserted row has no password yet.
    ComPtr<IDBCommand> command = RequireDBMechanism()->NewCommand(nullptr);
    command->SetSQL(FRowExists ? kUpdateUserSQL : kInsertUserSQL);
    ComPtr<IDBParams> params = command->GetParams();
    BindRecord(params.get());
    params->Add("WYSBH", kDBTypeText, FWYSBH);
    params->Add("QQ", kDBTypeText, FQQ);
    params->Add("GWZZ", kDBTypeText, FGWZZ);
    if (!command->Execute()) return DatabaseFailure(FErrorInfo.get());
    FRowExists = true;
    return kResultOk;
  });
}

// --- checks ---------------------------------------------------------------------------------------------

int TCZYManager::Refuse(const std::string& msg) {
  FErrorInfo->SetError(kErrBusiness, msg);
  return kResultFail;
}

int TCZYManager::CheckPasswordRule(const std::string& password) {
  return RunUntraced("TCZYManager.CheckPasswordRule", FErrorInfo.get(), kResultFail, [&] {
    // The length counts GBK bytes.
    const std::string bytes = ToGbk(password).bytes;
    if (bytes.size() < kMinPasswordBytes || bytes.size() > kMaxPasswordBytes) return Refuse(kPasswordRuleMsg);
    // Each byte of a double-byte character is a symbol.
    bool digit = false, letter = false, symbol = false;
    for (char c : bytes) {
      if (IsDigit(c))
        digit = true;
      else if (IsLetter(c))
        letter = true;
      else
        symbol = true;
    }
    if (int{digit} + int{letter} + int{symbol} < 2) return Refuse(kPasswordRuleMsg);
    return kResultOk;
  });
}

bool TCZYManager::SameEncoded(const std::string& stored, const std::string& encoded) {
  if (stored.empty() || stored.size() != encoded.size()) return false;
  return CRYPTO_memcmp(stored.data(), encoded.data(), stored.size()) == 0;
}

int TCZYManager::CheckPassword(const std::string& password) {
  return RunUntraced("TCZYManager.CheckPassword", FErrorInfo.get(), kResultFail, [&] {
    ComPtr<IPlatformManager> platform = RequirePlatformManager();
    const std::string bytes = ToGbk(password).bytes;
    // The form stored from the password itself.
    const std::string plain = platform->EncodePassword(bytes);
    // The form stored from its MD5 text, which older records hold.
    const std::string digest = platform->EncodePassword(Md5Hex(bytes));
    // Both are compared whatever the first gives, so that the time taken does
    // not tell which form is stored.
    const bool matchesPlain = SameEncoded(FMM, plain);
    const bool matchesDigest = SameEncoded(FMM, digest);
    const bool right = matchesPlain || matchesDigest;
    return right ? kResultOk : Refuse(kWrongPasswordMsg);
  });
}

std::string CheckFixedTelephone(const std::string& text) {
  const std::string s = ToGbk(text).bytes;
  // No fixed telephone is a valid answer.
  if (TrimView(s).empty()) return "";
  for (char c : s)
    if (!IsDigit(c) && c != '-') return "固定电话只能由数字和'-'组成";
  if (s.front() != '0') return "固定电话开头应为0";
  const size_t dash = s.find('-');
  if (dash != std::string::npos) {
    // Area code, then the number, which may hold further "-".
    if (dash < 3 || dash > 4) return "固定电话区号只能由3-4位数字组成";
    const size_t rest = s.size() - dash - 1;
    if (rest < 7 || rest > 12) return "固定电话地区号码只能由7-12位数字组成";
    return "";
  }
  if (s.size() < 10 || s.size() > 16) return "固定电话号码长度应介于10-16位";
  return "";
}

int TCZYManager::VerifyUserInfo(std::string& fieldName) {
  return RunUntraced("TCZYManager.VerifyUserInfo", FErrorInfo.get(), kResultFail, [&] {
    const FieldCheck checks[] = {
        NameCheck(FXM),
        MobileCheck(FSJ),
        {"GDDH", CheckFixedTelephone(FGDDH)},
        {"GW", GWCodeToName(FGW).empty() ? kNoPostMsg : ""},
    };
    return RefuseFirst(FErrorInfo.get(), fieldName, checks);
  });
}

int TCZYManager::VerifyUserInfoNew(std::string& fieldName) {
  return RunUntraced("TCZYManager.VerifyUserInfoNew", FErrorInfo.get(), kResultFail, [&] {
    const FieldCheck checks[] = {
        NameCheck(FXM),
        MobileCheck(FSJ),
        {"QQ", FQQ.empty() ? kNoQQMsg : ""},
        {"GWZZ", FGWZZ.empty() ? kNoPostDutyMsg : ""},
    };
    return RefuseFirst(FErrorInfo.get(), fieldName, checks);
  });
}

}  // namespace vv
