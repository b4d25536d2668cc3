// Business-object property texts: each line of the input is the text of the next
// property of a company record, a rule-file record and a column-set item in turn.
// What reads is written back as text, and a copy made by AssignProps shows the
// same texts.
#include "config/column_set_mgr_impl.h"
#include "frame/exceptions.h"
#include "fuzz/fuzz_support.h"
#include "hostapp/kjywr_info.h"
#include "withholding/revenue_info.h"

namespace {

template <class Interface, class T>
void Exercise(const std::vector<std::string>& lines) {
  vv::ComPtr<T> a = vv::Make<T>(), b = vv::Make<T>();
  Interface& object = *a;
  Interface& copy = *b;
  const int count = object.GetPropCount();
  if (count == 0) return;
  for (size_t i = 0; i < lines.size(); ++i) {
    try {
      object.SetPropText(static_cast<int32_t>(i % static_cast<size_t>(count)), lines[i]);
    } catch (const vv::Exception&) {
    }
  }
  copy.AssignProps(&object);
  for (int i = 0; i < count; ++i)
    if (object.GetPropText(i) != copy.GetPropText(i))
      vvfuzz::Fail("a copy shows another text for " + object.GetPropName(i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vvfuzz::FuzzHost();
  const std::vector<std::string> lines = vvfuzz::Pieces(vvfuzz::AsText(data, size), 64);
  Exercise<vv::IKjywrInfo, vvhost::TKjywrInfo>(lines);
  Exercise<vv::IRevenueInfo, vv::TRevenueInfo>(lines);
  Exercise<vv::IColumnSetItem, vv::TColumnSetItem>(lines);
  vvfuzz::ResetHost();
  return 0;
}
