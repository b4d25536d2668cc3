#include "withholding/kjywr_answer_files.h"

#include <libxml/tree.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "frame/accessors.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "frame/host/base_funcs_intf.h"
#include "frame/host/code_dict_intf.h"
#include "frame/host/global_access_intf.h"
#include "frame/host/net_intf.h"
#include "frame/host/required_services.h"
#include "frame/host/sub_app_intf.h"
#include "frame/host/ui_manager_intf.h"
#include "frame/scope.h"
#include "frame/service_frame.h"
#include "frame/text/dates.h"
#include "frame/text/file_text.h"
#include "frame/text/format.h"
#include "frame/text/text.h"
#include "frame/trace.h"
#include "support/xml.h"

namespace vv {

namespace {

constexpr const char* kGetByFilesName = "TDKDJManager.GetKjywrInfoByFiles";
constexpr const char* kPhraseName = "TDKDJManager.phraseBTFDWDJXHLIST";
constexpr const char* kSeveralEnterprisesLog =
    "TDKDJManager.GetKjywrInfoByFiles  获取登记序号为【%s】时局端下发多条企业信息。";
constexpr const char* kEnterpriseElement = "SB_KJYWRJBXX";

// How an attribute's text becomes the property's text.
enum class Value {
  kTrimmed,       // blanks removed at both ends
  kUnchanged,     // as it stands
  kCurrency,      // an amount read from the untrimmed text, 0 when it is no number
  kTrueWhenZero,  // Boolean: the trimmed text is "0"
  kTrueWhenOne,   // Boolean: the trimmed text is "1"
  kIntOr1,        // integer, 1 when it is no integer
  kIntOr0,        // integer, 0 when it is no integer
  kIntIsOne,      // Boolean: the integer value (0 when none) is 1
  kDateTimeEx,    // the tolerant date-time reader; empty or unreadable leaves the property
  kDateOrMin,     // the system's date format; the smallest date-time when it is no date
};

// What a missing attribute does to the property.
enum class Missing { kKeep, kEmpty, kMinDateTime };

// What follows the mapping of a row in the same pass.
enum class Then { kNothing, kFillHYMC, kSetDJXHFlag };

struct FieldMap {
  const char* attribute;
  const char* property;
  Value value;
  Missing missing;
  Then then = Then::kNothing;
};

// The ROW attributes of the enterprise element onto the company record, in order.
constexpr FieldMap kRecordMap[] = {
    {"KJYWRBM", "KJYWRBM_OLD", Value::kTrimmed, Missing::kEmpty},
    // Without a new code the record keeps its own: another agent's code would
    // become this record's key.
    {"NSRBM_NEW", "KJYWRBM", Value::kTrimmed, Missing::kKeep},
    {"KJYWRMC", "KJYWRMC", Value::kTrimmed, Missing::kKeep},
    {"SWDJZH", "SWDJZH", Value::kTrimmed, Missing::kKeep},
    {"SB_KJYWRJBXX_SWJGBM", "ZGSWJG", Value::kTrimmed, Missing::kKeep},
    {"SB_KJYWRJBXX_SWJGMC", "ZGSWJGMC", Value::kTrimmed, Missing::kKeep},
    {"KJYWRDZ", "LXDZ", Value::kTrimmed, Missing::kKeep},
    {"YZBM", "YZBM", Value::kTrimmed, Missing::kKeep},
    {"LXDH", "LXDH", Value::kTrimmed, Missing::kKeep},
    {"DZXX", "DZXX", Value::kTrimmed, Missing::kKeep},
    {"CWFZR", "CWFZR", Value::kTrimmed, Missing::kKeep},
    {"FRXM", "FRDB", Value::kTrimmed, Missing::kKeep},
    {"HY", "HYDM", Value::kTrimmed, Missing::kKeep},
    {"HYMC", "HYMC", Value::kTrimmed, Missing::kKeep, Then::kFillHYMC},
    {"JJLX", "JJLX", Value::kTrimmed, Missing::kKeep},
    {"JJLXMC", "JJLXMC", Value::kTrimmed, Missing::kKeep},
    {"GSGBZE", "GSGBZE", Value::kCurrency, Missing::kKeep},
    {"DJXH", "DJXH", Value::kTrimmed, Missing::kKeep, Then::kSetDJXHFlag},
    {"DWLSGX_DM", "DWLSGX_DM", Value::kTrimmed, Missing::kKeep},
    {"ZGSWSKFJ_DM", "ZGSWSKFJ_DM", Value::kTrimmed, Missing::kKeep},
    {"SSGLY_DM", "SSGLY_DM", Value::kTrimmed, Missing::kKeep},
    {"BSRXM", "BSRXM", Value::kTrimmed, Missing::kKeep},
    {"SFSS", "SFSS", Value::kTrueWhenZero, Missing::kKeep},
    {"DLB_LXR", "LXR", Value::kTrimmed, Missing::kKeep},
    {"DLB_QQ", "QQHM", Value::kTrimmed, Missing::kKeep},
    {"DLB_DLFWDQSJ", "DLFWDQSJ", Value::kDateTimeEx, Missing::kKeep},
    {"DLB_BZ", "BZ", Value::kTrimmed, Missing::kKeep},
    {"SFTDHY", "SFTDHY", Value::kTrueWhenOne, Missing::kKeep},
    {"NJBABZ", "NJBABZ", Value::kIntOr1, Missing::kKeep},
    {"NJLQBABZ", "NJLQBABZ", Value::kIntOr1, Missing::kKeep},
    {"SFZDGS", "SFZDGS", Value::kIntIsOne, Missing::kKeep},
    {"DJXHHZBZ", "DJXHGHBZ", Value::kIntOr0, Missing::kKeep},
    {"FBMSBBABZ", "FBMSBBABZ", Value::kIntOr0, Missing::kKeep},
    {"SWGLM", "SWGLM", Value::kUnchanged, Missing::kEmpty},
    {"ZGSWSKFJ_MC", "ZGSWSKFJ_MC", Value::kUnchanged, Missing::kEmpty},
    {"KZZTDJLX_DM", "KZZTDJLX_DM", Value::kUnchanged, Missing::kEmpty},
    {"KZZTDJLX_MC", "KZZTDJLX_MC", Value::kUnchanged, Missing::kEmpty},
    {"DJRQ", "DJRQ", Value::kDateOrMin, Missing::kMinDateTime},
    {"JDXZ_DM", "JDXZDM", Value::kUnchanged, Missing::kEmpty},
};

// The ROW attributes of one candidate of a several-enterprise answer.
constexpr FieldMap kCandidateMap[] = {
    {"KJYWRMC", "KJYWRMC", Value::kUnchanged, Missing::kEmpty},
    {"FRXM", "FRDB", Value::kUnchanged, Missing::kEmpty},
    {"LXDH", "LXDH", Value::kUnchanged, Missing::kEmpty},
    {"JJLXMC", "JJLXMC", Value::kUnchanged, Missing::kEmpty},
    {"SB_KJYWRJBXX_SWJGMC", "ZGSWJGMC", Value::kUnchanged, Missing::kEmpty},
    {"KJYWRDZ", "LXDZ", Value::kUnchanged, Missing::kEmpty},
    {"DJXH", "DJXH", Value::kUnchanged, Missing::kEmpty},
    {"ZGSWSKFJ_MC", "ZGSWSKFJ_MC", Value::kUnchanged, Missing::kEmpty},
    {"KZZTDJLX_DM", "KZZTDJLX_DM", Value::kUnchanged, Missing::kEmpty},
    {"KZZTDJLX_MC", "KZZTDJLX_MC", Value::kUnchanged, Missing::kEmpty},
    {"DJRQ", "DJRQ", Value::kDateOrMin, Missing::kMinDateTime},
    {"JDXZ_DM", "JDXZDM", Value::kUnchanged, Missing::kEmpty},
};

// The integer value of text (blanks at both ends allowed), def when it is none:
// unlike IntOfText, a text that is no number is told apart from "0".
int IntOr(const std::string& text, int def) {
  const std::string_view t = TrimView(text);
  int value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  return (ec == std::errc() && end == t.data() + t.size() && !t.empty()) ? value : def;
}

// The amount of text as it stands when it is a plain decimal number (a sign,
// digits, a point and digits); 0 for anything else ("nan", "inf", "0x10", blanks).
double AmountOr0(const std::string& text) {
  size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
  size_t digits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      ++digits;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      return 0;
    }
  }
  return digits == 0 ? 0 : std::strtod(text.c_str(), nullptr);
}

// An amount to the currency's four decimals.
std::string CurrencyText(double amount) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4f", amount);
  return buf;
}

std::string BoolText(bool value) { return value ? "1" : "0"; }

std::string DateTimeText(TDateTime dt) { return FormatDateTime(kPropertyDateTimeFormat, dt, ModuleFormatSettings()); }

// DJRQ as the record holds it: the text in the system's date format, the
// smallest date-time when it does not read.
std::string DateOrMinText(const std::string& text) {
  TDateTime dt = kMinDateTime;
  if (!TryStrToDateTime(Trim(text), dt, ModuleFormatSettings())) dt = kMinDateTime;
  return DateTimeText(dt);
}

std::string ValueText(Value kind, const std::string& text) {
  switch (kind) {
    case Value::kTrimmed: return Trim(text);
    case Value::kUnchanged: return text;
    case Value::kCurrency: return CurrencyText(AmountOr0(text));
    case Value::kTrueWhenZero: return BoolText(Trim(text) == "0");
    case Value::kTrueWhenOne: return BoolText(Trim(text) == "1");
    case Value::kIntOr1: return std::to_string(IntOr(text, 1));
    case Value::kIntOr0: return std::to_string(IntOr(text, 0));
    case Value::kIntIsOne: return BoolText(IntOr(text, 0) == 1);
    case Value::kDateTimeEx: return DateTimeText(StrToDateTimeEx(Trim(text)));  // ApplyMap guards it
    case Value::kDateOrMin: return DateOrMinText(text);
  }
  return text;
}

template <size_t N>
void ApplyMap(const FieldMap (&map)[N], xmlNode* row, IKjywrInfo& info) {
  for (const FieldMap& field : map) {
    if (row && HasXmlAttribute(row, field.attribute)) {
      const std::string text = XmlAttribute(row, field.attribute);
      if (field.value == Value::kDateTimeEx) {
        // A date the answer leaves empty or that does not read changes nothing.
        if (Trim(text).empty()) continue;
        try {
          info.SetPropTextByName(field.property, ValueText(field.value, text));
        } catch (const std::exception& e) {
          LogMsg(std::string("[") + kGetByFilesName + "]" + field.attribute + "[" + text + "]" + e.what());
        }
      } else {
        info.SetPropTextByName(field.property, ValueText(field.value, text));
      }
    } else {
      switch (field.missing) {
        case Missing::kKeep: break;
        case Missing::kEmpty: info.SetPropTextByName(field.property, ""); break;
        case Missing::kMinDateTime: info.SetPropTextByName(field.property, DateTimeText(kMinDateTime)); break;
      }
    }
    switch (field.then) {
      case Then::kNothing: break;
      case Then::kFillHYMC:
        if (info.GetPropTextByName("HYMC").empty())
          info.SetPropTextByName("HYMC", RequireHYDict()->GetName(info.GetPropTextByName("HYDM")));
        break;
      case Then::kSetDJXHFlag:
        if (!info.GetDJXH().empty()) info.SetDJXHFlag("Y");
        break;
    }
  }
}

// An answer file read with the safe reader; one that cannot be read raises the
// user's message.
XmlDocument LoadAnswerFile(const std::string& path) {
  try {
    return ReadXmlFile(path);
  } catch (const std::exception&) {
    throw Exception(kErrEnterpriseFileBadMsg);
  }
}

std::vector<xmlNode*> ChildElements(xmlNode* parent) {
  std::vector<xmlNode*> out;
  for (xmlNode* c = parent ? parent->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) out.push_back(c);
  return out;
}

std::string ChildText(xmlNode* parent, const char* name) {
  xmlNode* child = FirstChildElement(parent, name);
  return child ? XmlNodeText(child) : "";
}

// The filing flags of the registration the record carries, from the related-
// information file. The registration's own NJBABZ and NJLQBABZ count only when
// the head's kznjba is 1; otherwise both flags default to 1, and so they do when
// kznjba is 0 and the file lists no registration at all.
void ApplyFilingFlags(const std::string& related, IKjywrInfo& info) {
  XmlDocument doc = ReadXmlFile(related);
  xmlNode* root = XmlRootElement(doc);
  xmlNode* head = FirstChildElement(root, "head");
  const int k = head ? IntOr(ChildText(head, "kznjba"), 0) : 0;
  const auto filingFlag = [&](xmlNode* c, const char* name) { return k == 1 ? IntOr(ChildText(c, name), 0) : 1; };
  xmlNode* body = FirstChildElement(root, "qyxgxxbody");
  const std::vector<xmlNode*> registrations = ChildElements(body);
  for (xmlNode* c : registrations) {
    if (ChildText(c, "djxh") != info.GetDJXH()) continue;
    if (xmlNode* sfzdgs = FirstChildElement(c, "sfzdgs"))
      info.SetPropTextByName("SFZDGS", BoolText(IntOr(XmlNodeText(sfzdgs), 0) == 1));
    info.SetPropTextByName("NJBABZ", std::to_string(filingFlag(c, "njbabz")));
    info.SetPropTextByName("NJLQBABZ", std::to_string(filingFlag(c, "njlqbabz")));
    if (xmlNode* fbms = FirstChildElement(c, "fbmsbbabz"))
      info.SetPropTextByName("FBMSBBABZ", std::to_string(IntOr(XmlNodeText(fbms), 0)));
    if (xmlNode* istfdw = FirstChildElement(c, "istfdw"))
      info.SetPropTextByName("SFTFDW", std::to_string(IntOr(XmlNodeText(istfdw), 0)));
  }
  if (k == 0 && registrations.empty()) {
    info.SetPropTextByName("NJBABZ", "1");
    info.SetPropTextByName("NJLQBABZ", "1");
  }
}

}  // namespace

std::string SeveralEnterprisesMessage() {
  std::string tel = kServiceProviderTel;
  if (ComPtr<IUserConfig> config = GetUserConfig())
    tel = config->ReadString(kServiceProviderTelSection, kServiceProviderTelIdent, kServiceProviderTel);
  return "系统异常，请联系服务提供商（" + tel + "）！";
}

// What the answer files hold for the record: the enterprise element, the
// document that keeps it alive, and the related-information file.
struct TKjywrAnswerFiles::EnterpriseAnswer {
  XmlDocument document;
  xmlNode* enterprise = nullptr;
  std::string related;
};

int TKjywrAnswerFiles::GetKjywrInfoByFiles(const std::vector<std::string>& fileList, IKjywrInfo* info) {
  // The decrypted archive and the unpacked folders; they outlive the guarded
  // body, so they are removed after the exception is reported.
  TempPath made;
  return RunGuarded(kGetByFilesName, FErrorInfo, kResultFail, [&] {
    if (!info) throw Exception("企业信息对象为空。");
    EnterpriseAnswer answer;
    if (!ReadAnswerFiles(fileList, made, answer)) return kResultFail;
    if (!answer.enterprise) {
      FErrorInfo->SetError(kErrNoEnterpriseInfo, kErrNoEnterpriseInfoMsg);
      return kResultFail;
    }
    if (!ChooseEnterprise(*info, answer)) return kResultFail;
    // The record from the chosen enterprise.
    if (!FirstChildElement(answer.enterprise, "BTXX")) {
      FErrorInfo->SetError(kErrNoEnterpriseInfo, kErrNoEnterpriseInfoMsg);
      return kResultFail;
    }
    xmlNode* row = FirstChildElement(FirstChildElement(answer.enterprise, "JCXX"), "ROW");
    if (!row) row = FirstChildElement(answer.enterprise, "ROW");
    if (!row) {  // nothing to read: the record stays as it is
      FErrorInfo->SetError(kErrNoEnterpriseInfo, kErrNoEnterpriseInfoMsg);
      return kResultFail;
    }
    ApplyMap(kRecordMap, row, *info);
    if (!answer.related.empty()) ApplyFilingFlags(answer.related, *info);
    return kResultOk;
  });
}

bool TKjywrAnswerFiles::ReadAnswerFiles(const std::vector<std::string>& fileList, TempPath& made,
                                        EnterpriseAnswer& answer) {
  // The enterprise element may come from any file of the list; the last one wins.
  XmlDocument document;
  for (const std::string& path : fileList) {
    if (IsFileNamed(path, kEnterpriseArchiveName)) {
      if (!OpenArchive(path, made, document)) return false;
    } else if (IsFileNamed(path, kRelatedInfoFileName)) {
      answer.related = path;
      continue;
    } else if (IsFileNamed(path, kUnifiedPayerFileName)) {
      // Parsed first: a file that does not read leaves the shared value as it was.
      bool parsed = false;
      const std::string serials = phraseBTFDWDJXHLIST(path, &parsed);
      if (parsed) {
        ComPtr<INamedValueList> shared = GetServiceFactory()->GetSharedValues();
        shared->Remove(kBTFDWDJXHListName);
        shared->SetValues(kBTFDWDJXHListName, {serials});
      }
    } else {
      document = LoadAnswerFile(path);
    }
    if (document)
      if (xmlNode* found = FirstChildElement(XmlRootElement(document), kEnterpriseElement)) {
        answer.enterprise = found;
        answer.document = document;
      }
  }
  return true;
}

bool TKjywrAnswerFiles::OpenArchive(const std::string& path, TempPath& made, XmlDocument& document) {
  ComPtr<IBaseFuncs> funcs = RequireBaseFuncs();
  const std::string plain = funcs->GetTempFileName(".dat");
  made.Add(plain);
  if (!funcs->DecryptFile(path, plain, RequireFileKey(), 0)) {
    FErrorInfo->SetError(kErrBusiness, kErrDecryptEnterpriseMsg);
    return false;
  }
  const std::string folder = funcs->GetTempFileName("");
  made.Add(folder);
  std::string list;
  if (!funcs->UnzipFile(plain, folder, list)) {
    FErrorInfo->SetError(kErrBusiness, kErrUnzipEnterpriseMsg);
    return false;
  }
  // The last entry but the head file is the enterprise's.
  std::string toLoad = path;
  for (const std::string& unpacked : NonBlankLines(list))
    if (!IsFileNamed(unpacked, kAnswerHeadFileName)) toLoad = unpacked;
  document = LoadAnswerFile(toLoad);
  return true;
}

bool TKjywrAnswerFiles::ChooseEnterprise(IKjywrInfo& info, EnterpriseAnswer& answer) {
  // Several enterprises: the user chooses one among the children of the
  // document that holds the enterprise (a later file is no candidate).
  const std::vector<xmlNode*> children = ChildElements(XmlRootElement(answer.document));
  if (children.size() <= 1) return true;
  ComPtr<IKjywrInfoManager> manager = RequireKjywrInfoManager();
  ComPtr<IKjywrInfos> candidates = manager->NewKjywrInfos();
  for (xmlNode* child : children) {
    ComPtr<IKjywrInfo> candidate = manager->NewKjywrInfo();
    ApplyMap(kCandidateMap, FirstChildElement(child, "ROW"), *candidate);
    candidates->Add(candidate.get());
  }
  ComPtr<IKjywrInfo> chosen = candidates->Get(candidates->GetCount() - 1);
  for (;;) {
    if (!info.GetDJXH().empty()) {
      LogFmt(kSeveralEnterprisesLog, {info.GetDJXH()});
      FErrorInfo->SetError(kErrSeveralEnterprises, SeveralEnterprisesMessage());
      return false;
    }
    if (!FOnSelectCompany) {
      LogMsg(kNoSelectionEventLog);
      FErrorInfo->SetError(kErrBusiness, kErrNoSelectionEventMsg);
      return false;
    }
    FOnSelectCompany(candidates, chosen);
    if (!chosen) {
      FErrorInfo->SetError(kErrNoCompanyChosen, kErrNoCompanyChosenMsg);
      return false;
    }
    const std::string question = "您选择的单位为【" + chosen->GetPropTextByName("KJYWRMC") + "】，主管税务机关为【" +
                                 chosen->GetPropTextByName("ZGSWJGMC") + "】，是否继续？";
    if (RequireUIManager()->Confirm(question, 0) != kConfirmChooseAgain) break;
  }
  // The candidates were made one per child, in order: the chosen candidate's
  // place names its enterprise, however alike another one's values are. A
  // record that is no candidate names none.
  const int position = candidates->IndexOf(chosen.get());
  if (position < 0) {
    FErrorInfo->SetError(kErrNoCompanyChosen, kErrNoCompanyChosenMsg);
    return false;
  }
  answer.enterprise = children[static_cast<size_t>(position)];
  return true;
}

std::string TKjywrAnswerFiles::phraseBTFDWDJXHLIST(const std::string& fileName, bool* parsed) {
  std::string result;
  if (parsed) *parsed = false;
  RunGuarded(kPhraseName, FErrorInfo, [&] {
    XmlDocument doc = ReadXmlFile(fileName);
    const std::vector<xmlNode*> serials = ChildElements(FirstChildElement(XmlRootElement(doc), "djxhlb"));
    for (size_t i = 0; i < serials.size(); ++i) {
      result += Trim(XmlNodeText(serials[i]));
      if (i + 1 < serials.size()) result += ",";
    }
    if (parsed) *parsed = true;
  });
  return result;
}

}  // namespace vv
