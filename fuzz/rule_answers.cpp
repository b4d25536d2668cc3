// The answer files of the rule-file update (transaction 6021): an update list or a
// rule file, read as the manager reads them.
#include "frame/exceptions.h"
#include "frame/text/text.h"
#include "fuzz/fuzz_support.h"
#include "withholding/rule_update_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vvfuzz::FuzzHost();
  const std::string_view bytes = vvfuzz::AsText(data, size);
  const std::string path = vvfuzz::WriteInput("SB_1001.xml", bytes);
  try {
    const vv::RuleAnswerFile file = vv::ReadRuleAnswerFile(path);
    if (file.isRuleFile && file.content != bytes) vvfuzz::Fail("a rule file's content is not its bytes");
    if (file.LxID != vv::Trim(file.LxID)) vvfuzz::Fail("a rule file's type id keeps the blanks around it");
    if (!file.isUpdateList && !file.rows.empty()) vvfuzz::Fail("rows from a file that is no update list");
  } catch (const vv::Exception&) {
  }
  vvfuzz::ResetHost();
  return 0;
}
