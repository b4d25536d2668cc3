#include "hostapp/bureau_stand_ins.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>

#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "frame/host/kjywr_intf.h"
#include "hostapp/owner_files.h"
#include "hostapp/program_paths.h"
#include "support/xml.h"

namespace vvhost {

namespace {

class NetAttachment final : public vv::Implements<vv::RefCountedObject, vv::INetAttachment> {
 public:
  void SetName(const std::string& value) override { name = value; }
  void SetFileName(const std::string& value) override { fileName = value; }

  std::string name, fileName;
};

class NetRequest final : public vv::Implements<vv::RefCountedObject, vv::INetRequest> {
 public:
  ComPtr<vv::INetAttachment> NewAttachment() override { return vv::Make<NetAttachment>(); }
  void AddAttachment(vv::INetAttachment* attachment) override {
    // Only the host's own attachments can be sent: it reads their fields.
    auto* own = dynamic_cast<NetAttachment*>(attachment);
    if (own) attachments.emplace_back(own);
  }

  std::vector<ComPtr<NetAttachment>> attachments;
};

class NetFileItem final : public vv::Implements<vv::RefCountedObject, vv::INetFileItem> {
 public:
  explicit NetFileItem(std::string fileName) : fileName_(std::move(fileName)) {}
  std::string GetFileName() override { return fileName_; }

 private:
  std::string fileName_;
};

class NetFileItems final : public vv::Implements<vv::RefCountedObject, vv::INetFileItems> {
 public:
  int Count() override { return static_cast<int>(items.size()); }
  ComPtr<vv::INetFileItem> Get(int index) override {
    if (index < 0 || index >= Count()) vv::RaiseListIndexError(index);
    return items[static_cast<size_t>(index)];
  }

  std::vector<ComPtr<vv::INetFileItem>> items;
};


// The agent a request file names (DZSBB/QQKJYWRXX/BTXX, attribute KJYWRBM); ""
// when it names none or is no such file.
std::string RequestedAgent(const std::string& fileName) {
  try {
    vv::XmlDocument doc = vv::ReadXmlFile(fileName);
    _xmlNode* header = vv::FirstChildElement(vv::FirstChildElement(vv::XmlRootElement(doc), "QQKJYWRXX"), "BTXX");
    return header ? vv::XmlAttribute(header, "KJYWRBM") : "";
  } catch (const std::exception&) {
    return "";
  }
}

// Empty when the file cannot be read.
std::string FileBytes(const std::string& path) {
  std::string bytes, error;
  return ReadWholeFile(path, bytes, error) ? bytes : std::string();
}

}  // namespace

std::string SampleBureauDir() {
  return BesideProgram({"bureau", "../bureau", "../" VV_INSTALL_DATADIR "/vevuzodi/bureau"}) + "/";
}

NetTransaction::NetTransaction(std::string code)
    : code(std::move(code)), request(vv::Make<NetRequest>()), responses(vv::Make<NetFileItems>()) {}

void NetTransHead::SetPassword(const std::string& password) {
  // The bureau reads the value; the call record never holds it.
  Note("SetPassword", {"<hidden>"});
  password_ = password;
}

void NetTransHead::Field(const char* setter, const std::string& value) {
  Note(setter, {value});
  fields_[setter] = value;
}

std::string NetTransHead::Value(const std::string& setter) const {
  auto it = fields_.find(setter);
  return it == fields_.end() ? std::string() : it->second;
}

int NetManager::TestConnection() {
  Note("TestConnection");
  return connectionResult;
}

ComPtr<vv::INetTransaction> NetManager::NewTransaction(const std::string& code) {
  Note("NewTransaction", {code});
  transactions.push_back(vv::Make<NetTransaction>(code));
  return transactions.back();
}

void NetManager::KeepRequest(const Request& sent) const {
  // Kept for a person to read what was sent, named by arrival and code; owner-only,
  // since requests carry the company's data. The exchange does not depend on it.
  // Numbered on from what the folder holds, so that a later run adds to it.
  std::error_code ec;
  std::string keptError;
  if (requestDir.empty() || !MakeOwnerFolders(requestDir, keptError)) return;
  int arrival = 0;
  for (std::filesystem::directory_iterator it(requestDir, ec), end; !ec && it != end; it.increment(ec)) ++arrival;
  for (const SentFile& file : sent.files) {
    std::filesystem::path kept;
    do {
      kept = std::filesystem::path(requestDir) / (std::to_string(++arrival) + "_" + sent.code + "_" +
                                                  std::filesystem::path(file.fileName).filename().string());
    } while (std::filesystem::exists(kept, ec));
    WriteOwnerFile(kept.string(), file.bytes, keptError);
  }
}

std::filesystem::path NetManager::AnswerFolder(const NetTransaction& transaction, const Request& sent) const {
  if (const auto named = answerFolders.find(transaction.code); named != answerFolders.end()) return named->second;
  if (!world || !world->Answers(transaction.code)) return std::filesystem::path(answerDir) / transaction.code;
  // The taxpayer asked: the head's, else the one the request files name.
  std::string asked = transaction.head->Value("SetKJYWRBM");
  for (const SentFile& file : sent.files)
    if (asked.empty()) asked = RequestedAgent(file.fileName);
  bool refused = false;
  return std::filesystem::path(world->Dir()) / transaction.code /
         world->AnswerOf(transaction.code, world->FindByNsrsbh(asked), refused);
}

int NetManager::Execute(vv::INetTransaction* transaction) {
  NetTransaction* own = nullptr;
  for (const ComPtr<NetTransaction>& t : transactions)
    if (t.get() == transaction) own = t.get();
  if (!own) {
    lastError->SetError(vv::kResultFail, "不是本网络管理器创建的交易。");
    return vv::kResultFail;
  }
  Note("Execute", {own->code});
  Request sent{own->code, {}, own->head->Calls()};
  if (auto* request = dynamic_cast<NetRequest*>(own->request.get()))
    for (const auto& a : request->attachments) sent.files.push_back({a->name, a->fileName, FileBytes(a->fileName)});
  KeepRequest(sent);
  requests.push_back(std::move(sent));
  if (onExecute) onExecute(*own);
  lastError->Clear();

  if (auto failing = results.find(own->code); failing != results.end() && failing->second != 0) {
    lastError->SetError(failing->second, errorMsg);
    return failing->second;
  }
  const std::filesystem::path folder = AnswerFolder(*own, requests.back());
  if (std::ifstream script(folder / "RESULT"); script) {
    std::string line, message;
    std::getline(script, line);
    std::getline(script, message);
    int result = 0;
    std::from_chars(line.data(), line.data() + line.size(), result);
    if (result != 0) {
      lastError->SetError(result, message);
      return result;
    }
  }
  std::vector<std::string> answers;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file() && it->path().filename() != "RESULT") answers.push_back(it->path().string());
  std::sort(answers.begin(), answers.end());
  auto* responses = dynamic_cast<NetFileItems*>(own->responses.get());
  if (!responses) return 0;
  responses->items.clear();
  for (const auto& path : answers) responses->items.push_back(vv::Make<NetFileItem>(path));
  return 0;
}

int CAManager::CheckSBMM(const std::string& password, std::string& message) {
  Note("CheckSBMM", {std::to_string(password.size()) + " chars", currentCode ? currentCode() : ""});
  if (!raiseText.empty()) throw vv::Exception(raiseText);
  if (checkResult != 0) message = this->message;
  return checkResult;
}

void CAManager::EndSBMMCheck(bool done) { Note("EndSBMMCheck", {done ? "1" : "0"}); }

int SHCAManager::SecurityCheck(vv::IKjywrInfo* company, vv::IProgressView* view) {
  Note("SecurityCheck", {company ? company->GetKJYWRBM() : "", view ? "view" : "none"});
  return checkResult;
}

}  // namespace vvhost
