// The sample host's upgrade script, its plain form as the upgrade service reads it.
#include "fuzz/fuzz_support.h"
#include "hostapp/db_upgrade_service.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vvfuzz::FuzzHost();
  const std::string path = vvfuzz::WriteInput("DKDJUpgrade.xml", vvfuzz::AsText(data, size));
  std::vector<std::string> statements;
  std::string error;
  if (!vvhost::ReadUpgradeScript(path, statements, error) && error.empty())
    vvfuzz::Fail("a script refused without a reason");
  vvfuzz::ResetHost();
  return 0;
}
