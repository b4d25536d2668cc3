#include "hostapp/json_bureau.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "frame/text/text.h"
#include "support/json.h"
#include "hostapp/owner_files.h"
#include "hostapp/program_paths.h"

namespace vvhost {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMaskedValue = "***";
constexpr const char* kNotJsonNote = "(请求不是JSON文本，未保存内容)";
constexpr const char* kSecretNames[] = {"PASSWORD", "TICKET"};

bool IsSecretName(const std::string& name) {
  const std::string upper = vv::UpperAscii(name);
  for (const char* secret : kSecretNames)
    if (upper.find(secret) != std::string::npos) return true;
  return false;
}

void Mask(vv::Json& value) {
  if (value.is_object()) {
    // A secret member loses its whole value, even an object or array, so nothing below it needs a
    // visit.
    for (auto it = value.begin(); it != value.end(); ++it)
      if (IsSecretName(it.key()))
        it.value() = kMaskedValue;
      else
        Mask(it.value());
  } else if (value.is_array()) {
    for (vv::Json& element : value) Mask(element);
  }
}

}  // namespace

std::string JsonService::NextKeptPath(const std::string& code) const {
  // Numbered on from the highest number the folder holds (any code, any bureau of
  // the home), so that a later run never writes over an earlier one's request.
  size_t last = kept.size();
  std::error_code ec;
  // With an error code passed in, a folder that does not exist yet yields no entries instead of
  // throwing.
  for (const fs::directory_entry& entry : fs::directory_iterator(requestDir, ec)) {
    const std::string stem = entry.path().stem().string();
    // Splitting at the last underscore lets a code hold underscores itself.
    const size_t underscore = stem.rfind('_');
    if (underscore == std::string::npos || !vv::IsDigits(std::string_view(stem).substr(underscore + 1))) continue;
    last = std::max(last, static_cast<size_t>(vv::IntOfText(stem.substr(underscore + 1))));
  }
  char number[24];
  // With 6002_0007.json the highest, code 6021 gets 6021_0008.json; past 9999 the number just
  // grows wider.
  std::snprintf(number, sizeof number, "%04zu", last + 1);
  return requestDir + code + "_" + number + ".json";
}

std::string MaskJsonRequest(const std::string& text) {
  vv::Json value;
  std::string error;
  if (!vv::TryParseJson(text, value, error)) return kNotJsonNote;
  Mask(value);
  return vv::DumpJson(value);
}

void JsonRequest::SetRequest(const std::string& json) {
  Note("SetRequest", {"<" + std::to_string(json.size()) + " bytes>"});
  request = json;
}

// The sample answers ship beside the programs: the build tree copies them next to
// vvhost (tests run one folder below it), an installed tree keeps them in its share folder.
JsonService::JsonService()
    : answerDir(BesideProgram({"bureau/json", "../bureau/json", "../" VV_INSTALL_DATADIR "/vevuzodi/bureau/json"}) +
                "/") {}

ComPtr<vv::IJsonRequest> JsonService::NewRequest(const std::string& code) {
  Note("NewRequest", {code});
  return vv::Make<JsonRequest>(code);
}

int JsonService::Execute(vv::IJsonRequest* request) {
  auto* own = dynamic_cast<JsonRequest*>(request);
  if (!own) {
    lastError->SetError(-1, "不是本渠道创建的请求。");
    return -1;
  }
  Note("Execute", {own->code});
  sent.push_back({own->code, own->request});
  own->response.clear();
  if (onExecute) onExecute(*own);

  if (!requestDir.empty()) {
    std::string error;
    const std::string path = NextKeptPath(own->code);
    if (!vv::IsPlainName(own->code) || !MakeOwnerFolders(requestDir, error) ||
        !WriteOwnerFile(path, MaskJsonRequest(own->request), error)) {
      lastError->SetError(-1, "请求未能保存：" + (error.empty() ? "服务代码不合法。" : error));
      return -1;
    }
    kept.push_back(path);
  }

  if (int result = 0; world && !scripts.count(own->code) && AnswerFromWorld(*own, result)) return result;
  const Script script = scripts.count(own->code) ? scripts[own->code] : Script{};
  if (script.ownText) {
    own->response = script.text;
  } else if (!ReadSampleAnswer(*own, script.answer)) {
    return -1;
  }
  if (script.result != 0) {
    lastError->SetError(script.errorCode, script.errorMsg);
    return script.result;
  }
  return 0;
}

bool JsonService::ReadSampleAnswer(JsonRequest& request, const std::string& name) {
  std::string unread;
  if (vv::IsPlainName(request.code) && vv::IsPlainName(name) &&
      ReadWholeFile(answerDir + request.code + "/" + name + ".json", request.response, unread))
    return true;
  request.response.clear();
  lastError->SetError(-1, "没有服务" + request.code + "的应答" + name + "。");
  return false;
}

bool JsonService::AnswerFromWorld(JsonRequest& request, int& result) {
  vv::Json asked;
  std::string notJson;
  const bool readable = vv::TryParseJson(request.request, asked, notJson);
  // A member of the request, "" when it has none or is no JSON of that shape.
  auto member = [&](const vv::Json& from, const char* path) {
    try {
      return readable ? vv::JsonTextAt(from, path) : std::string();
    } catch (const vv::JsonError&) {
      return std::string();
    }
  };
  if (request.code == kFilingPeriodService) {
    // Each period asked that the table knows, in the order asked; none: the
    // bureau's answer that it has no deadline.
    vv::Json data = vv::Json::array();
    if (readable && vv::HasJsonPath(asked, "bbsqGrid") && asked["bbsqGrid"].is_array())
      for (const vv::Json& period : asked["bbsqGrid"]) {
        const std::string form = member(period, "yzpzzldm");
        const std::string deadline = world->DeadlineOf(form, member(period, "skssqq"), member(period, "skssqz"));
        if (!deadline.empty()) data.push_back({{"yzpzzldm", form}, {"sbqx", deadline}});
      }
    if (data.empty()) {
      result = ReadSampleAnswer(request, kNoDeadlineAnswer) ? 0 : -1;
      return true;
    }
    request.response = vv::DumpJson({{"code", "00"}, {"msg", "成功"}, {"data", data}});
    result = 0;
    return true;
  }
  if (!world->Answers(request.code)) return false;
  // The taxpayer asked: by number, else by registration serial, else the holder of the ticket.
  const SampleWorld::Taxpayer* taxpayer = world->FindByNsrsbh(member(asked, "nsrsbh"));
  if (!taxpayer) taxpayer = world->FindByDjxh(member(asked, "djxh"));
  if (!taxpayer && readable && vv::HasJsonPath(asked, "ticket")) taxpayer = world->TicketHolder();
  bool refused = false;
  const std::string answer = world->AnswerOf(request.code, taxpayer, refused);
  if (!ReadSampleAnswer(request, answer)) {
    result = -1;
    return true;
  }
  result = 0;
  if (refused) {
    // The bureau's failure answer comes with its message, as a failed call.
    vv::Json refusal;
    std::string msg, why;
    if (vv::TryParseJson(request.response, refusal, why) && refusal.is_object() && refusal.contains("msg") &&
        refusal["msg"].is_string())
      msg = refusal["msg"].get<std::string>();
    lastError->SetError(1, msg.empty() ? "税务机关拒绝了请求。" : msg);
    result = -1;
  }
  return true;
}

}  // namespace vvhost
