// Parameter strings and comma texts. Piece 1: a parameter string; piece 2: a key;
// piece 3: a value; piece 4: a comma text.
#include "frame/text/comma_text.h"
#include "frame/text/params.h"
#include "fuzz/fuzz_support.h"
#include "hostapp/base_funcs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static vv::ComPtr<vvhost::BaseFuncs> funcs = vv::Make<vvhost::BaseFuncs>();
  const std::vector<std::string> p = vvfuzz::Pieces(vvfuzz::AsText(data, size), 4);
  const std::string &text = p[0], &key = p[1], &value = p[2];

  (void)vv::GetParamValue(text, key);
  // A pair set by the host reads back, where key and value can stand in a pair.
  std::string params = text;
  funcs->SetParam(params, key, value);
  const bool plainKey = !key.empty() && key.find_first_of("=;") == std::string::npos;
  if (plainKey && value.find(';') == std::string::npos) {
    if (funcs->GetParam(params, key) != value) vvfuzz::Fail("a value set is not read back");
    if (vv::GetParamValue(params, key) != value) vvfuzz::Fail("the library reads another value than set");
  }
  funcs->ClearCalls();

  // Joining the items of a comma text and splitting again gives the same items.
  const std::vector<std::string> items = vv::SplitCommaText(p[3]);
  for (const std::string& item : items)
    if (item.empty()) vvfuzz::Fail("an empty item was split out");
  if (vv::SplitCommaText(vv::JoinCommaText(items)) != items) vvfuzz::Fail("joined items split differently");
  return 0;
}
