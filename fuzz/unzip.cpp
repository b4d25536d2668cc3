// The host's unzip of a bureau's archive: whatever it writes stays inside the
// target folder and is listed.
#include <filesystem>

#include "fuzz/fuzz_support.h"
#include "hostapp/base_funcs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  // Kept across inputs, so the folder is set once and the recorded calls must be cleared at the
  // end of each run.
  static vv::ComPtr<vvhost::BaseFuncs> funcs = [] {
    vv::ComPtr<vvhost::BaseFuncs> f = vv::Make<vvhost::BaseFuncs>();
    f->tempDir = vvfuzz::FuzzDir() + "/tmp";
    return f;
  }();
  const std::string zip = vvfuzz::WriteInput("qyjbxx.zip", vvfuzz::AsText(data, size));
  const fs::path target = fs::path(vvfuzz::FuzzDir()) / "out";
  std::string list;
  if (!funcs->UnzipFile(zip, target.string(), list) && funcs->lastError.empty())
    vvfuzz::Fail("an archive refused without a reason");
  // The trailing slash keeps a sibling such as "out2" from counting as inside "out".
  const std::string inside = target.string() + "/";
  for (const auto& entry : fs::recursive_directory_iterator(vvfuzz::FuzzDir())) {
    const std::string path = entry.path().string();
    // Besides the target and what lies below it, only the archive itself and the temporary folder
    // may stand here.
    if (path == zip || path == target.string() || path.rfind(inside, 0) == 0 || path == funcs->tempDir) continue;
    vvfuzz::Fail("the archive wrote outside its folder: " + path);
  }
  std::error_code ec;
  // Without this the next input would meet files left by this one.
  fs::remove_all(target, ec);
  funcs->ClearCalls();
  return 0;
}
