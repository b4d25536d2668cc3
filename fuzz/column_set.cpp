// The column-set settings text of the user settings store, read onto a sample grid
// and applied to it: the grid keeps each of its columns exactly once.
#include <algorithm>

#include "config/column_set_mgr_impl.h"
#include "fuzz/fuzz_support.h"
#include "hostapp/column_info.h"
#include "hostapp/kjywr_info.h"

namespace {

// The names are all different, so comparing sorted lists shows a lost column as well as a doubled
// one.
constexpr const char* kFields[] = {"XM", "SE", "GH", "ZZLX", "ZZHM", "SRE", "BZ"};

vv::ComPtr<vvhost::ColumnInfoList> Grid() {
  vv::ComPtr<vvhost::ColumnInfoList> grid = vv::Make<vvhost::ColumnInfoList>();
  int kind = 0;
  for (const char* field : kFields) {
    ++kind;
    // kind runs from 1 to 7, which varies the third and fourth arguments: 1, 2, 0 in turn, and
    // true for every second column.
    grid->AddColumn(vv::Make<vvhost::ColumnInfo>(field, std::string("列") + field, kind % 3, kind % 2 == 0));
  }
  return grid;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vvhost::Host& host = vvfuzz::FuzzHost();
  // Runs for the first input only; the current user stays set for the process. Its id 12 returns
  // in the section name "DKDJ12" below.
  static const bool ready = [&] {
    vv::ComPtr<vvhost::TKjywrInfo> agent = vv::Make<vvhost::TKjywrInfo>();
    agent->SetKJYWRID(12);
    host.Global().current = agent;
    return true;
  }();
  (void)ready;
  // Stored before the manager exists, so the text is in place whenever it is read. Manager and
  // grid are new for each input.
  host.Global().userConfig->WriteString("DKDJ12", "GRID", std::string(vvfuzz::AsText(data, size)));
  vv::ComPtr<vv::TColumnSetManager> manager = vv::Make<vv::TColumnSetManager>();
  vv::ComPtr<vvhost::ColumnInfoList> grid = Grid();
  (void)manager->GetColumnSetItems("GRID", grid.get());
  manager->ApplyColumnSet("GRID", grid.get());
  std::vector<std::string> fields;
  for (int i = 0; i < grid->GetCount(); ++i) fields.push_back(grid->Get(i)->GetFieldName());
  // Both lists are sorted because applying a column set may change the order, which is no failure
  // here.
  std::sort(fields.begin(), fields.end());
  std::vector<std::string> expected(std::begin(kFields), std::end(kFields));
  std::sort(expected.begin(), expected.end());
  if (fields != expected) vvfuzz::Fail("the grid lost or doubled a column");
  vvfuzz::ResetHost();
  return 0;
}
