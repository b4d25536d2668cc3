// The approved-information download (J042) as a whole road on a real home: the
// request naming the company and its stored groups, the bureau's answer (the
// input) read onto the company's record, and the groups stored in one
// transaction. A refused answer has a reason and leaves the stored groups as they
// were; the request and every stored group are JSON that reads back.
#include "company/dkdj_hdxx_download_impl.h"
#include "fuzz/fuzz_support.h"
#include "hostapp/database.h"
#include "hostapp/json_bureau.h"
#include "hostapp/kjywr_info.h"
#include "support/json.h"

namespace {

// The stored groups of every company, one "KJYWRID|LXID|MD5BM|GZXX" a line.
std::string StoredGroups(vvhost::Home& home) {
  vv::ComPtr<vv::IDBQuery> q = home.Db()->NewQuery(nullptr);
  if (!q->OpenSQL("SELECT KJYWRID, LXID, MD5BM, GZXX FROM PZB_NEW ORDER BY KJYWRID, LXID"))
    vvfuzz::Fail("the stored groups cannot be read: " + q->GetLastError());
  std::string rows;
  for (; !q->Eof(); q->Next()) {
    vv::ComPtr<vv::IDBFields> f = q->GetFields();
    const std::string group = f->Get(3)->AsString();
    vv::Json value;
    std::string error;
    if (!vv::TryParseJson(group, value, error)) vvfuzz::Fail("a stored group is no JSON: " + error);
    rows += f->Get(0)->AsString() + "|" + f->Get(1)->AsString() + "|" + f->Get(2)->AsString() + "|" + group + "\n";
  }
  return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vvhost::Home& home = vvfuzz::FuzzHome();
  vvhost::GlobalAccess& global = vvfuzz::FuzzHost().Global();
  vvhost::JsonService::Script& script = global.jsonService->scripts["J042"];
  script.ownText = true;
  script.text = std::string(vvfuzz::AsText(data, size));

  // One group stored before each input, so that the request lists it and the
  // answer may update it.
  vv::ComPtr<vv::IDBCommand> reset = home.Db()->NewCommand(nullptr);
  if (!reset->ExecSQL("DELETE FROM PZB_NEW; INSERT INTO PZB_NEW (KJYWRID, LXID, MD5BM, GZXX, GXSJ) VALUES "
                      "(1, 'sdxxGz', '00', '{\"md5\":\"00\"}', '2024-01-01 00:00:00')"))
    vvfuzz::Fail("the stored groups cannot be reset: " + reset->GetLastError());
  const std::string before = StoredGroups(home);

  vv::ComPtr<vv::IKjywrInfo> company = vv::Make<vvhost::TKjywrInfo>();
  company->AssignProps(global.current.get());
  vv::ComPtr<vv::TDKDJHdxxDownLoader> downloader = vv::Make<vv::TDKDJHdxxDownLoader>();
  const size_t sentBefore = global.jsonService->sent.size();
  const int result = downloader->DoDownLoad(company.get(), nullptr);
  if (result == -1 && downloader->GetErrorInfo()->GetErrorMsg().empty())
    vvfuzz::Fail("an answer refused without a reason");
  if (result != 0 && StoredGroups(home) != before) vvfuzz::Fail("a refused answer changed the stored groups");
  if (result == 0) (void)StoredGroups(home);
  for (size_t i = sentBefore; i < global.jsonService->sent.size(); ++i) {
    vv::Json request;
    std::string error;
    if (!vv::TryParseJson(global.jsonService->sent[i].text, request, error)) vvfuzz::Fail("a request is no JSON");
  }
  global.jsonService->sent.clear();
  global.jsonService->ClearCalls();
  global.rdcj->ClearCalls();
  vvfuzz::ResetHost();
  return 0;
}
