/*
 * Answers JSON requests by service code, from a scripted text or a sample file, and keeps a masked
 * copy of each when a request folder is set. NewRequest makes the request, SetRequest fills it,
 * and Execute records it, shows it to onExecute, keeps it and only then answers. The answer goes
 * into the request's own response, the reason for a failure into lastError, which Execute does not
 * reset on success.
 */
#include "hostapp/json_bureau.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "frame/text/file_text.h"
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

// The whole file; False when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
  try {
    bytes = vv::LoadStringFromFile(path);
    return true;
  } catch (const std::exception&) {
    return false;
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
  // Cleared early, so that a request executed again does not show its former answer when keeping
  // it fails.
  own->response.clear();
  if (onExecute) onExecute(*own);

  if (!requestDir.empty()) {
    std::string error;
    const std::string path = NextKeptPath(own->code);
    // The code becomes part of a file name, so it is checked before anything is written. A refused
    // code leaves error empty, which selects the second message below.
    if (!vv::IsPlainName(own->code) || !MakeOwnerFolders(requestDir, error) ||
        !WriteOwnerFile(path, MaskJsonRequest(own->request), error)) {
      lastError->SetError(-1, "请求未能保存：" + (error.empty() ? "服务代码不合法。" : error));
      return -1;
    }
    kept.push_back(path);
  }

  // Counting first keeps the lookup from adding an entry to scripts.
  const Script script = scripts.count(own->code) ? scripts[own->code] : Script{};
  if (script.ownText) {
    own->response = script.text;
  } else if (!vv::IsPlainName(own->code) || !vv::IsPlainName(script.answer) ||
             !ReadWholeFile(answerDir + own->code + "/" + script.answer + ".json", own->response)) {
    own->response.clear();
    lastError->SetError(-1, "没有服务" + own->code + "的应答" + script.answer + "。");
    return -1;
  }
  // The response is filled by now, so a scripted failure still delivers its text; an unreadable
  // sample has already ended in -1 instead.
  if (script.result != 0) {
    lastError->SetError(script.errorCode, script.errorMsg);
    return script.result;
  }
  return 0;
}

}  // namespace vvhost
