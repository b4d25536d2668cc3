/*
 * Runs the column set manager on a host whose settings lie in a temporary folder, so saved values
 * pass through a real settings store. GetColumnSetItems fills the manager's item list from a
 * grid's columns and lays the saved records over it; ApplyColumnSet goes on to sort that list and
 * rebuild the grid from it. SaveColumnSetItems writes whichever list it is given. The item list
 * and the last set name stay in the manager between calls, so GetSortColumn and
 * ColumnsToColumnSetItems depend on what ran before. The last tests check the delimited text on
 * its own.
 */
#include "config/column_set_mgr_impl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frame/error_codes.h"
#include "frame/text/format.h"
#include "hostapp/column_info.h"
#include "hostapp/home.h"
#include "hostapp/kjywr_info.h"
#include "tests/common/frame_fixture.h"
#include "tests/common/temp_dir.h"

namespace {

using vv::ComPtr;
using vv::TColSortDirection;
using vv::TColumnSetManager;
using vvhost::ColumnInfo;
using vvhost::ColumnInfoList;
using vvhost::Debugger;

constexpr int kAgent = 12;
// The settings section is the mode's prefix followed by the agent's id, so this text has to change
// together with kAgent.
constexpr const char* kSection = "DKDJ12";
constexpr const char* kSet = "GRID";

// One column of a grid as a test describes it.
struct Column {
  const char* field;
  // Kind 1 is not summable, while kinds 2 and 3 are. A column described by its field name alone is
  // therefore visible and has no sum.
  int kind = 1;
  bool visible = true;
};

// A host on a home in a temporary folder (its settings file is the user settings
// store) with agent 12 as the current company.
class ColumnSetManagerTest : public vvtest::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // Has to follow the base SetUp, because opening the home also attaches it to the host's global
    // objects.
    OpenHome();
    ComPtr<vvhost::TKjywrInfo> agent = vv::Make<vvhost::TKjywrInfo>();
    agent->SetKJYWRID(kAgent);
    host().Global().current = agent;
    manager_ = vv::Make<TColumnSetManager>();
  }

  // Kept apart from SetUp so that a test can close the home and open it again on the same folder.
  void OpenHome() {
    std::string error;
    home_ = vvhost::Home::Open(dir_.Path().string(), error);
    // A failed assertion leaves this function only, but it does so before the null home would be
    // used.
    ASSERT_TRUE(home_) << error;
    home_->Attach(host().Global());
  }

  static ComPtr<ColumnInfoList> Grid(const std::vector<Column>& columns) {
    ComPtr<ColumnInfoList> list = vv::Make<ColumnInfoList>();
    for (const Column& c : columns)
      list->AddColumn(vv::Make<ColumnInfo>(c.field, std::string("标题") + c.field, c.kind, c.visible));
    return list;
  }
  // Columns A (summable, kind 2), B (summable, kind 3) and C (not summable).
  static ComPtr<ColumnInfoList> GridABC() { return Grid({{"A", 2}, {"B", 3}, {"C", 1}}); }

  // Asks the home anew at each call, so the store is the right one even after a test has reopened
  // the home.
  vvhost::SettingsStore& User() { return home_->Settings()->User(); }
  // Writes past the manager straight into agent 12's section. That lets a case store damaged text
  // which the manager itself would not write.
  void Store(const std::string& value, const std::string& set = kSet) { ASSERT_TRUE(User().WriteString(kSection, set, value)); }
  std::string Stored(const std::string& set = kSet, const std::string& section = kSection) {
    // The default text tells a value that was not written from one that was written empty.
    return User().ReadString(section, set, "<none>");
  }

  // An item as "XH,IsVisible,IsSum,IsExport,IsFix,direction".
  static std::string State(vv::IColumnSetItem* item) {
    // A missing item gives a text that no case expects, so the comparison fails with a readable
    // message instead of a null access.
    if (!item) return "<no item>";
    // After the field name, a stored record has the same order: "A,2,1,1,1,0,2" reads back as
    // "2,1,1,1,0,2". IsSum is printed as a number because it takes -1, 0 and 1.
    return vv::Format("%d,%d,%d,%d,%d,%d", {item->GetXH(), item->GetIsVisible() ? 1 : 0, item->GetIsSum(),
                                            item->GetIsExport() ? 1 : 0, item->GetIsFix() ? 1 : 0,
                                            static_cast<int>(item->GetSortDirection())});
  }
  std::string State(const std::string& field) { return State(manager_->GetItems()->FindColumnSetItem(field).get()); }
  // The manager's items' field names in list order, joined by ",".
  std::string ItemNames() {
    // Needs a list without missing entries, as each item is used without a null check.
    std::string names;
    ComPtr<vv::IColumnSetItems> items = manager_->GetItems();
    for (int i = 0; i < items->GetCount(); ++i) names += (i ? "," : "") + items->GetColumnSetItem(i)->GetFieldName();
    return names;
  }
  static ComPtr<ColumnInfo> ColumnAt(ColumnInfoList& list, int index) {
    // The cast is unchecked and holds because the grids in these tests contain ColumnInfo objects;
    // the index must not point at a missing entry.
    return ComPtr<ColumnInfo>(static_cast<ColumnInfo*>(list.Get(index).get()));
  }
  std::vector<std::string> Warnings() { return debugger().Texts(Debugger::Kind::kLogW); }
  int Code() { return manager_->ErrorInfo()->GetErrorCode(); }

  // Members are destroyed in reverse order, so the manager goes first, then the home, and the
  // folder under the home's files last.
  vvtest::TempDir dir_;
  std::unique_ptr<vvhost::Home> home_;
  ComPtr<TColumnSetManager> manager_;
};

// --- the service and its objects ------------------------------------------------------------

TEST_F(ColumnSetManagerTest, Service_RegisteredUnderItsIdentifierUntilUnregistered) {
  vv::RegisterColumnSetManager();
  ComPtr<vv::IInterface> obj;
  EXPECT_TRUE(host().Factory().CreateService(vv::IColumnSetManager::kIID.ToString(), vv::IColumnSetManager::kIID, obj));
  ComPtr<vv::IColumnSetManager> service = obj.As<vv::IColumnSetManager>();
  // Unregistered before the first assertion that can leave the test, so a failure does not carry
  // the registration into later tests. The service made above stays usable, as the next lines
  // show.
  vv::UnRegisterColumnSetManager();
  ASSERT_TRUE(service);
  EXPECT_EQ(service->GetItems()->GetCount(), 0);
  EXPECT_FALSE(host().Factory().CreateService(vv::IColumnSetManager::kIID.ToString(), vv::IColumnSetManager::kIID, obj));
}

TEST_F(ColumnSetManagerTest, NewColumnSetItem_EmptyAndPublishesItsPropertiesInOrder) {
  ComPtr<vv::IColumnSetItem> item = manager_->NewColumnSetItem();
  // A new item is hidden, has position 0 and no direction; none of the rules for columns have been
  // applied to it.
  EXPECT_EQ(State(item.get()), "0,0,0,0,0,0");
  EXPECT_EQ(item->GetFieldName(), "");
  EXPECT_FALSE(item->GetbMust());
  const std::vector<std::string> expected = {"FieldName", "Caption", "XH", "IsVisible", "IsSum",
                                             "IsExport", "IsFix", "SortDirection", "bMust"};
  std::vector<std::string> names;
  for (int i = 0; i < item->GetPropCount(); ++i) names.push_back(item->GetPropName(i));
  EXPECT_EQ(names, expected);
  item->SetSortDirection(TColSortDirection::sdDesc);
  // As property text the direction appears under its name, whereas a saved record holds its
  // number.
  EXPECT_EQ(item->GetPropTextByName("SortDirection"), "sdDesc");
  EXPECT_NE(manager_->NewColumnSetItems().get(), manager_->GetItems().get()) << "a new list is not the manager's";
}

TEST_F(ColumnSetManagerTest, Items_FindIsCaseSensitiveAndClearSortDirectionClearsEvery) {
  manager_->GetColumnSetItems(kSet, Grid({{"Ab"}, {"AB"}}).get());
  ComPtr<vv::IColumnSetItems> items = manager_->GetItems();
  // "Ab" stands before "AB". A search that ignored letter case would stop at index 0.
  EXPECT_EQ(items->FindColumnSetItem("AB").get(), items->GetColumnSetItem(1).get());
  EXPECT_FALSE(items->FindColumnSetItem("ab"));
  for (int i = 0; i < 2; ++i) items->GetColumnSetItem(i)->SetSortDirection(TColSortDirection::sdAsc);
  items->ClearSortDirection();
  for (int i = 0; i < 2; ++i) EXPECT_EQ(items->GetColumnSetItem(i)->GetSortDirection(), TColSortDirection::sdNull);
  ComPtr<vv::IColumnSetItem> other = manager_->NewColumnSetItem();
  items->SetItem(0, other.get());
  EXPECT_EQ(items->GetColumnSetItem(0).get(), other.get());
}

// --- items from the columns -----------------------------------------------------------------

TEST_F(ColumnSetManagerTest, GetColumnSetItems_NoSavedValue_ColumnOrderPositionsAndKindSums) {
  // The nameless column gets no item but still takes up position 2, so C has XH 3 and D has 4. The
  // sums show the kind rule: 1 for a visible summable column, 0 for a hidden one, and -1 where the
  // kind is not summable.
  ComPtr<ColumnInfoList> grid = Grid({{"A", 2}, {"B", 3, false}, {"", 2}, {"C", 1}, {"D", 3}});
  ComPtr<ColumnInfo> c = ColumnAt(*grid, 3);
  // Set on the column directly, since the test's Column description has no fields for these three
  // flags.
  c->exported = true, c->fixed = true, c->must = true;
  ComPtr<vv::IColumnSetItems> items = manager_->GetColumnSetItems(kSet, grid.get());
  EXPECT_EQ(items.get(), manager_->GetItems().get());
  EXPECT_EQ(ItemNames(), "A,B,C,D") << "a column without a field name gets no item";
  EXPECT_EQ(State("A"), "0,1,1,0,0,0");
  EXPECT_EQ(State("B"), "1,0,0,0,0,0") << "summable but hidden";
  EXPECT_EQ(State("C"), "3,1,-1,1,1,0") << "XH is the column's own position";
  EXPECT_EQ(State("D"), "4,1,1,0,0,0");
  ComPtr<vv::IColumnSetItem> itemC = items->FindColumnSetItem("C");
  EXPECT_EQ(itemC->GetCaption(), "标题C");
  EXPECT_TRUE(itemC->GetbMust());
  EXPECT_EQ(manager_->SetName(), kSet);
  // Having nothing saved is a normal state and must not be logged as a failure.
  EXPECT_TRUE(Warnings().empty());
}

TEST_F(ColumnSetManagerTest, GetColumnSetItems_NamedSets_OverrideTheKindRule) {
  struct Case {
    const char* name;
    const char* set;
    Column column;
    int sum;
  };
  // In KXPZ the field decides and not the kind: a listed one gets -1 even with kind 2, any other
  // gets 1 when visible and 0 when hidden, even with kind 1. The two RYTZ sets give -1 to summable
  // kinds as well. A name in other letter case is an ordinary set, so XM with kind 2 gets 1 under
  // "kxpz".
  const Case cases[] = {
      {"KXPZ: a listed field of a summable kind", "KXPZ", {"XM", 2}, -1},
      {"KXPZ: every listed field", "KXPZ", {"BZ", 3}, -1},
      {"KXPZ: an unlisted field of no summable kind, visible", "KXPZ", {"SRE", 1}, 1},
      {"KXPZ: an unlisted field, hidden", "KXPZ", {"SRE", 1, false}, 0},
      {"RYTZ_Chinese: a summable kind", "RYTZ_Chinese", {"SRE", 2}, -1},
      {"RYTZ_foreign: a summable kind", "RYTZ_foreign", {"SRE", 3}, -1},
      {"set names are compared with letter case", "kxpz", {"XM", 2}, 1},
      {"set names are compared with letter case (2)", "rytz_chinese", {"SRE", 3}, 1},
  };
  for (const Case& c : cases) {
    ComPtr<vv::IColumnSetItems> items = manager_->GetColumnSetItems(c.set, Grid({c.column}).get());
    ASSERT_EQ(items->GetCount(), 1) << c.name;
    EXPECT_EQ(items->GetColumnSetItem(0)->GetIsSum(), c.sum) << c.name;
  }
}

TEST_F(ColumnSetManagerTest, ColumnsToColumnSetItems_ReadsNoSettingsAndKeepsTheLastSetsRules) {
  Store("A,5,0,-1,0,0,1", "KXPZ");
  manager_->GetColumnSetItems("KXPZ", Grid({{"A", 1}}).get());
  // Makes sure that the saved record was applied first; otherwise the values after the next call
  // would not prove that the settings were left out.
  ASSERT_EQ(State("A"), "5,0,-1,0,0,1");
  // This call takes no set name. It uses the rules of the set that the last GetColumnSetItems
  // named, so the result depends on the order of the two calls.
  manager_->ColumnsToColumnSetItems(Grid({{"A", 1}, {"XM", 2}}).get());
  EXPECT_EQ(State("A"), "0,1,1,0,0,0") << "no settings read; KXPZ's rule sums every other column";
  EXPECT_EQ(State("XM"), "1,1,-1,0,0,0") << "...and never XM";
  // No columns means an emptied list; the items of the call before do not stay.
  manager_->ColumnsToColumnSetItems(nullptr);
  EXPECT_EQ(manager_->GetItems()->GetCount(), 0);
}

// --- reading the saved settings ----------------------------------------------------------------

TEST_F(ColumnSetManagerTest, GetColumnSetItems_SavedValue_AppliesEachRecordToItsColumn) {
  // Records are parted by "|" and hold field, XH, visible, sum, export, fix and direction. A gets
  // 2 and C keeps its own position 2, so two items may share an XH.
  Store("A,2,1,1,1,0,2|B,1,0,-1,0,1,0");
  manager_->GetColumnSetItems(kSet, GridABC().get());
  EXPECT_EQ(ItemNames(), "A,B,C") << "column order, not sorted";
  EXPECT_EQ(State("A"), "2,1,1,1,0,2");
  EXPECT_EQ(State("B"), "1,0,-1,0,1,0");
  EXPECT_EQ(State("C"), "2,1,-1,0,0,0") << "no record: the values from the column";
  EXPECT_TRUE(Warnings().empty());
}

TEST_F(ColumnSetManagerTest, GetColumnSetItems_Records_ReadOrEndTheReading) {
  struct Case {
    const char* name;
    // The text is split at "|" first and then at ",". An unquoted blank ends an entry in both
    // steps, so "A,3, 1,0,0,0,2" is already cut to "A,3," by the first one. That leaves three
    // fields, fewer than the six a record needs.
    const char* value;
    const char* a;
    const char* b;
    // A case with a warning ends at the faulty record. What came before stays applied and what
    // follows is not read: in "B,5,...|A,x,...|B,9,..." B keeps 5 and A keeps the values from its
    // column.
    const char* warning;  // "" for none
  };
  // Without settings A is "0,1,1,0,0,0" and B "1,1,1,0,0,0".
  const Case cases[] = {
      {"six fields keep the direction", "A,3,1,0,1,1", "3,1,0,1,1,0", "1,1,1,0,0,0", ""},
      {"a field no column has is skipped", "Z,9,0,0,0,0,0|A,3,1,0,1,1,1", "3,1,0,1,1,1", "1,1,1,0,0,0", ""},
      {"an empty first field is skipped", ",9,0,0,0,0,0|B,7,0,0,0,0,0", "0,1,1,0,0,0", "7,0,0,0,0,0", ""},
      {"empty records are skipped", "|A,3,1,0,1,1,1|", "3,1,0,1,1,1", "1,1,1,0,0,0", ""},
      {"a flag other than 1 is False", "A,3,TRUE,0,true,yes,1", "3,0,0,0,0,1", "1,1,1,0,0,0", ""},
      {"a direction that is no number is none", "A,3,1,0,0,0,x", "3,1,0,0,0,0", "1,1,1,0,0,0", ""},
      {"a direction outside the type is none", "A,3,1,0,0,0,7", "3,1,0,0,0,0", "1,1,1,0,0,0", ""},
      {"blanks after a record delimiter are skipped", "A,3,1,0,0,0,2|  B,4,1,0,0,0,1", "3,1,0,0,0,2",
       "4,1,0,0,0,1", ""},
      {"a blank inside a record breaks the record", "A,3, 1,0,0,0,2", "0,1,1,0,0,0", "1,1,1,0,0,0",
       "[TColumnSetManager.ConvertStrToItems]列设置记录[A,3,]不足6项。"},
      {"a signed XH", "A,+4,1,-1,0,0,0", "4,1,-1,0,0,0", "1,1,1,0,0,0", ""},
      {"an XH that is no integer ends the reading at its record", "B,5,0,0,0,0,0|A,x,1,0,0,0|B,9,1,1,1,1,1",
       "0,1,1,0,0,0", "5,0,0,0,0,0", "[TColumnSetManager.ConvertStrToItems]列设置记录[A,x,1,0,0,0]的第2项[x]不是整数。"},
      {"an IsSum that is no integer", "A,3,0,1.5,0,0,0", "0,1,1,0,0,0", "1,1,1,0,0,0",
       "[TColumnSetManager.ConvertStrToItems]列设置记录[A,3,0,1.5,0,0,0]的第4项[1.5]不是整数。"},
      {"an XH beyond 32 bits", "A,99999999999,1,0,0,0,0", "0,1,1,0,0,0", "1,1,1,0,0,0",
       "[TColumnSetManager.ConvertStrToItems]列设置记录[A,99999999999,1,0,0,0,0]的第2项[99999999999]不是整数。"},
      {"fewer than six fields end the reading; the record is not half applied", "A,5,0,1", "0,1,1,0,0,0",
       "1,1,1,0,0,0", "[TColumnSetManager.ConvertStrToItems]列设置记录[A,5,0,1]不足6项。"},
  };
  for (const Case& c : cases) {
    Store(c.value);
    // Lines and error code would otherwise stay from the case before, and the exact comparison of
    // the warnings would fail.
    debugger().ClearLines();
    manager_->ErrorInfo()->Clear();
    manager_->GetColumnSetItems(kSet, Grid({{"A", 2}, {"B", 2}}).get());
    EXPECT_EQ(State("A"), c.a) << c.name;
    EXPECT_EQ(State("B"), c.b) << c.name;
    if (*c.warning) {
      EXPECT_EQ(Warnings(), std::vector<std::string>{c.warning}) << c.name;
      // The faulty record does not reach the caller as an exception; it shows up as one warning
      // and this code, and the items remain usable.
      EXPECT_EQ(Code(), vv::kErrException) << c.name;
    } else {
      EXPECT_TRUE(Warnings().empty()) << c.name;
      EXPECT_EQ(Code(), 0) << c.name;
    }
  }
}

TEST_F(ColumnSetManagerTest, Traces_OnlyTheSettingsStepsAndTheSave) {
  Store("A,1,1,1,0,0,0");
  // Drops the lines written so far, because the whole list of entered methods is compared below.
  debugger().ClearLines();
  manager_->GetColumnSetItems(kSet, GridABC().get());
  manager_->ColumnsToColumnSetItems(GridABC().get());
  manager_->SaveColumnSetItems(kSet, manager_->GetItems().get());
  // Three calls give three traces: reading and converting belong to GetColumnSetItems, which does
  // not trace itself, and ColumnsToColumnSetItems adds none.
  const std::vector<std::string> traced = {"TColumnSetManager.GetUserConfigColumnPZ",
                                           "TColumnSetManager.ConvertStrToItems",
                                           "TColumnSetManager.SaveColumnSetItems"};
  EXPECT_EQ(debugger().Texts(Debugger::Kind::kEnter), traced);
  // As many methods were left as were entered, so no trace stays open.
  EXPECT_EQ(debugger().Texts(Debugger::Kind::kLeave).size(), traced.size());
}

TEST_F(ColumnSetManagerTest, GetColumnSetItems_SettingsOfTheModeAndAgent) {
  Store("A,7,1,1,0,0,0");
  // The same set is stored in three sections with XH 7, 8 and 9, so the number read shows which
  // section was used.
  ASSERT_TRUE(User().WriteString("NSGL12", kSet, "A,8,1,1,0,0,0"));
  ASSERT_TRUE(User().WriteString("DKDJ13", kSet, "A,9,1,1,0,0,0"));
  manager_->GetColumnSetItems(kSet, GridABC().get());
  EXPECT_EQ(manager_->GetItems()->GetColumnSetItem(0)->GetXH(), 7);
  // The same manager switches from DKDJ12 to NSGL12 at once, so mode and agent are looked up at
  // each call and not kept from its creation.
  host().Global().subAppInfo->nsgl = true;
  manager_->GetColumnSetItems(kSet, GridABC().get());
  EXPECT_EQ(manager_->GetItems()->GetColumnSetItem(0)->GetXH(), 8);
  host().Global().subAppInfo->nsgl = false;
  host().Global().current->SetKJYWRID(13);
  manager_->GetColumnSetItems(kSet, GridABC().get());
  EXPECT_EQ(manager_->GetItems()->GetColumnSetItem(0)->GetXH(), 9);
  manager_->GetColumnSetItems("OTHER", GridABC().get());
  EXPECT_EQ(manager_->GetItems()->GetColumnSetItem(0)->GetXH(), 0) << "another set has no value";
}

TEST_F(ColumnSetManagerTest, GetColumnSetItems_NoCurrentAgent_LogsAndGivesTheColumnsValues) {
  Store("A,7,1,1,0,0,0");
  // The saved 7 is still in the store, but without an agent no section can be named, so A stays at
  // its own position 0.
  host().Global().current = nullptr;
  manager_->GetColumnSetItems(kSet, GridABC().get());
  EXPECT_EQ(State("A"), "0,1,1,0,0,0");
  EXPECT_EQ(Warnings(), std::vector<std::string>{"[TColumnSetManager.GetUserConfigColumnPZ]宿主程序未提供当前扣缴义务人。"});
  EXPECT_EQ(Code(), vv::kErrException);
}

// --- rebuilding the grid ---------------------------------------------------------------------------

TEST_F(ColumnSetManagerTest, ApplyColumnSet_SavedValue_OrdersBySavedPositionAndWritesVisibilityAndSums) {
  // Leads to the positions B 1, A 2 and C 2: C has no record and keeps its own position, which
  // makes the tie with A.
  Store("A,2,1,1,1,0,2|B,1,0,-1,0,1,0");
  ComPtr<ColumnInfoList> grid = GridABC();
  // Held from before the call, so the object at the end of the rebuilt grid can be compared with
  // it.
  ComPtr<ColumnInfo> a = ColumnAt(*grid, 0);
  manager_->ApplyColumnSet(kSet, grid.get());
  EXPECT_EQ(grid->FieldNames(), "B,C,A") << "C before A: equal XH end in reverse column order";
  EXPECT_EQ(ItemNames(), "B,C,A") << "the manager's items are sorted too";
  EXPECT_FALSE(ColumnAt(*grid, 0)->visible);
  EXPECT_TRUE(ColumnAt(*grid, 1)->visible);
  // A column holds its sum flag as text, while the item holds a number.
  EXPECT_EQ(ColumnAt(*grid, 0)->sum, "-1");
  EXPECT_EQ(ColumnAt(*grid, 1)->sum, "-1") << "C's own flag";
  EXPECT_EQ(ColumnAt(*grid, 2)->sum, "1");
  EXPECT_EQ(ColumnAt(*grid, 2).get(), a.get()) << "the same column objects come back";
  EXPECT_FALSE(a->fixed) << "fix, export and must are not written back";
  std::string field = "unchanged";
  // A's record is the one with a direction, so the sort column is found although A has moved to
  // the end of the list.
  EXPECT_EQ(manager_->GetSortColumn(field), TColSortDirection::sdDesc);
  EXPECT_EQ(field, "A");
}

TEST_F(ColumnSetManagerTest, ApplyColumnSet_NoSavedValue_KeepsTheOrderLeavesOutFieldlessColumns) {
  ComPtr<ColumnInfoList> grid = Grid({{"A", 2}, {"", 1}, {"B", 1, false}});
  manager_->ApplyColumnSet(kSet, grid.get());
  // The grid is filled again from the items. A column without a field name has no item and is
  // therefore gone afterwards.
  EXPECT_EQ(grid->FieldNames(), "A,B");
  EXPECT_EQ(ColumnAt(*grid, 0)->sum, "1");
  // B is hidden, yet its sum is -1 and not 0: a column that is not summable keeps -1 whether it is
  // visible or not.
  EXPECT_EQ(ColumnAt(*grid, 1)->sum, "-1");
  EXPECT_FALSE(ColumnAt(*grid, 1)->visible);
}

TEST_F(ColumnSetManagerTest, ApplyColumnSet_ColumnsSharingAFieldName_EachComesBackOnce) {
  ComPtr<ColumnInfoList> grid = Grid({{"A", 1}, {"A", 1}, {"B", 1}});
  ComPtr<ColumnInfo> first = ColumnAt(*grid, 0), second = ColumnAt(*grid, 1);
  manager_->ApplyColumnSet(kSet, grid.get());
  ASSERT_EQ(grid->GetCount(), 3);
  EXPECT_EQ(grid->FieldNames(), "A,A,B");
  // A plain search by name would return the first A for both items. A column that has been placed
  // must not be found again.
  EXPECT_NE(ColumnAt(*grid, 0).get(), ColumnAt(*grid, 1).get());
  // Which of the two comes first is left open, since equal names do not show which item belongs to
  // which column; both objects have to be present.
  EXPECT_TRUE(ColumnAt(*grid, 0).get() == first.get() || ColumnAt(*grid, 1).get() == first.get());
  EXPECT_TRUE(ColumnAt(*grid, 0).get() == second.get() || ColumnAt(*grid, 1).get() == second.get());
}

TEST_F(ColumnSetManagerTest, ApplyColumnSet_HostMakesNoList_RaisesAndKeepsTheColumns) {
  // Puts B at position 0 beside A, so a rebuild would give B,A,C. The unchanged order below is
  // then a real result.
  Store("B,0,1,0,0,0,0");
  host().Factory().RefuseService(vv::IItems::kIID.ToString());
  ComPtr<ColumnInfoList> grid = GridABC();
  // The missing list service is raised to the caller, unlike a failed reading of the settings,
  // which is logged and passed over.
  EXPECT_THROW(manager_->ApplyColumnSet(kSet, grid.get()), vv::Exception);
  EXPECT_EQ(grid->FieldNames(), "A,B,C");
  // Without a grid there is nothing to rebuild, so the call returns quietly even while the host
  // still refuses the list.
  EXPECT_NO_THROW(manager_->ApplyColumnSet(kSet, nullptr));
}

// --- saving ------------------------------------------------------------------------------------------

TEST_F(ColumnSetManagerTest, SaveColumnSetItems_WritesTheGivenItemsInListOrder) {
  manager_->GetColumnSetItems(kSet, GridABC().get());
  ComPtr<vv::IColumnSetItems> items = manager_->GetItems();
  items->GetColumnSetItem(1)->SetIsVisible(false);
  items->GetColumnSetItem(1)->SetIsFix(true);
  items->GetColumnSetItem(0)->SetIsExport(true);
  items->GetColumnSetItem(2)->SetSortDirection(TColSortDirection::sdAsc);
  // Changes the places in the list but not the XH values, so list order and XH disagree when the
  // items are saved.
  items->Exchange(0, 2);
  EXPECT_EQ(manager_->SaveColumnSetItems("KXPZ", items.get()), 0);
  // The records follow the list, C, B, A, and each keeps its own XH of 2, 1 and 0: saving neither
  // sorts nor renumbers.
  EXPECT_EQ(Stored("KXPZ"), "C,2,1,-1,0,0,1|B,1,0,1,0,1,0|A,0,1,1,1,0,0");
  EXPECT_EQ(manager_->SetName(), kSet) << "saving names no current set";
  EXPECT_EQ(Stored(kSet), "<none>");

  host().Global().subAppInfo->nsgl = true;
  ComPtr<vv::IColumnSetItems> own = manager_->NewColumnSetItems();
  ComPtr<vv::IColumnSetItem> z = manager_->NewColumnSetItem();
  z->SetFieldName("Z");
  // A negative position is written as it is; saving sets no lower limit.
  z->SetXH(-3);
  own->Add(z.get());
  EXPECT_EQ(manager_->SaveColumnSetItems("KXPZ", own.get()), 0);
  EXPECT_EQ(Stored("KXPZ", "NSGL12"), "Z,-3,0,0,0,0,0") << "a list apart from the manager's";
}

TEST_F(ColumnSetManagerTest, SaveColumnSetItems_SurvivesTheHomeAndReadsBackAsSaved) {
  ComPtr<ColumnInfoList> grid = Grid({{"A", 2}, {"B", 1}, {"C", 3}});
  manager_->GetColumnSetItems(kSet, grid.get());
  ComPtr<vv::IColumnSetItems> items = manager_->GetItems();
  // Gives the positions A 5, B 1 and C 2, which leads to the order B, C, A after reading back.
  items->GetColumnSetItem(0)->SetXH(5);
  items->GetColumnSetItem(2)->SetIsVisible(false);
  items->GetColumnSetItem(2)->SetSortDirection(TColSortDirection::sdDesc);
  ASSERT_EQ(manager_->SaveColumnSetItems(kSet, items.get()), 0);

  // Closes the old home before another one opens on the same folder. With the new manager below,
  // the values can come only from what was stored there.
  home_.reset();
  OpenHome();
  ComPtr<TColumnSetManager> again = vv::Make<TColumnSetManager>();
  again->ApplyColumnSet(kSet, grid.get());
  EXPECT_EQ(grid->FieldNames(), "B,C,A");
  EXPECT_FALSE(ColumnAt(*grid, 1)->visible);
  std::string field;
  EXPECT_EQ(again->GetSortColumn(field), TColSortDirection::sdDesc);
  EXPECT_EQ(field, "C");
}

TEST_F(ColumnSetManagerTest, SaveColumnSetItems_EmptyList_WritesEmptyValueThatChangesNothing) {
  Store("A,9,0,0,0,0,0");
  EXPECT_EQ(manager_->SaveColumnSetItems(kSet, manager_->NewColumnSetItems().get()), 0);
  // An empty text and not the default: the old record was overwritten, and the value still exists.
  EXPECT_EQ(Stored(), "");
  manager_->GetColumnSetItems(kSet, GridABC().get());
  EXPECT_EQ(State("A"), "0,1,1,0,0,0");
  EXPECT_TRUE(Warnings().empty());
}

TEST_F(ColumnSetManagerTest, SaveColumnSetItems_FieldNamesWithDelimitersBlanksAndQuotes_ReadBackWhole) {
  // The names hold both delimiters, a blank and quotes, each of which would split or change a
  // record if it were written without quoting.
  const std::vector<Column> columns = {{"合计 金额", 2}, {"a,b", 1}, {"x|y", 1}, {"say \"hi\"", 1}, {"plain", 1}};
  manager_->GetColumnSetItems(kSet, Grid(columns).get());
  ComPtr<vv::IColumnSetItems> items = manager_->GetItems();
  // Positions from 10 up lie outside the columns' own 0 to 4, so a record that failed to match its
  // column would show at once.
  for (int i = 0; i < items->GetCount(); ++i) items->GetColumnSetItem(i)->SetXH(10 + i);
  ASSERT_EQ(manager_->SaveColumnSetItems(kSet, items.get()), 0);
  EXPECT_NE(Stored().find("|plain,14,1,-1,0,0,0"), std::string::npos) << "a plain name is written as it is";

  ComPtr<TColumnSetManager> again = vv::Make<TColumnSetManager>();
  ComPtr<vv::IColumnSetItems> read = again->GetColumnSetItems(kSet, Grid(columns).get());
  for (int i = 0; i < read->GetCount(); ++i)
    EXPECT_EQ(read->GetColumnSetItem(i)->GetXH(), 10 + i) << read->GetColumnSetItem(i)->GetFieldName();
  EXPECT_TRUE(Warnings().empty());
}

TEST_F(ColumnSetManagerTest, SaveColumnSetItems_Failures_AnswerMinusOneAndWriteNothing) {
  struct Case {
    const char* name;
    bool noAgent;
    bool noItems;
    bool foreignEntry;
    const char* warning;
  };
  const Case cases[] = {
      {"no current agent", true, false, false, "[TColumnSetManager.SaveColumnSetItems]宿主程序未提供当前扣缴义务人。"},
      {"no list", false, true, false, "[TColumnSetManager.SaveColumnSetItems]未提供要保存的列设置。"},
      {"an entry that is no item", false, false, true, "[TColumnSetManager.SaveColumnSetItems]列设置列表中第1项不是列设置。"},
  };
  ComPtr<vvhost::TKjywrInfo> agent = vv::Make<vvhost::TKjywrInfo>();
  agent->SetKJYWRID(kAgent);
  for (const Case& c : cases) {
    Store("A,9,0,0,0,0,0");
    // Set in each round, so the agent comes back after the case that takes it away.
    host().Global().current = c.noAgent ? nullptr : agent;
    ComPtr<vv::IColumnSetItems> items = manager_->NewColumnSetItems();
    items->Add(manager_->NewColumnSetItem().get());
    // A column is a valid list entry but not a column setting. It stands at index 1, and the
    // warning counts from 0, so it names entry 1.
    if (c.foreignEntry) items->Add(vv::Make<ColumnInfo>().get());
    debugger().ClearLines();
    manager_->ErrorInfo()->Clear();
    EXPECT_EQ(manager_->SaveColumnSetItems(kSet, c.noItems ? nullptr : items.get()), -1) << c.name;
    // The old value survives although the first entry was fine, so nothing is written until the
    // whole list has been turned into text.
    EXPECT_EQ(Stored(), "A,9,0,0,0,0,0") << c.name;
    EXPECT_EQ(Warnings(), std::vector<std::string>{c.warning}) << c.name;
    EXPECT_EQ(Code(), vv::kErrException) << c.name;
  }
}

// --- the sort column ---------------------------------------------------------------------------------

TEST_F(ColumnSetManagerTest, GetSortColumn_FirstItemWithADirection) {
  std::string field = "unchanged";
  EXPECT_EQ(manager_->GetSortColumn(field), TColSortDirection::sdNull) << "an empty list";
  manager_->GetColumnSetItems(kSet, GridABC().get());
  EXPECT_EQ(manager_->GetSortColumn(field), TColSortDirection::sdNull);
  // Without a direction the caller's text is left alone. Callers have to look at the returned
  // direction before they use the field.
  EXPECT_EQ(field, "unchanged");
  // B and C both have a direction. B comes first in the list and wins, while A has none and is
  // passed over.
  Store("A,0,1,0,0,0,0|B,1,1,0,0,0,1|C,2,1,0,0,0,2");
  manager_->GetColumnSetItems(kSet, GridABC().get());
  EXPECT_EQ(manager_->GetSortColumn(field), TColSortDirection::sdAsc);
  EXPECT_EQ(field, "B");
}

TEST_F(ColumnSetManagerTest, HostMadeLists_MissingEntries_AreSkipped) {
  // A grid the host hands over with a missing column between two real ones.
  auto gridWithAHole = [] {
    ComPtr<ColumnInfoList> grid = vv::Make<ColumnInfoList>();
    grid->AddColumn(vv::Make<ColumnInfo>("A", "标题A", 2));
    // A missing entry in the middle has to be stepped over without ending the walk, or B behind it
    // would be lost.
    grid->Add(nullptr);
    grid->AddColumn(vv::Make<ColumnInfo>("B", "标题B", 3));
    return grid;
  };
  Store("B,0,1,0,0,0,1|A,1,0,0,0,0,0");
  ComPtr<ColumnInfoList> grid = gridWithAHole();
  manager_->ApplyColumnSet(kSet, grid.get());
  // B is saved at 0 and A at 1, so B comes first; the missing entry is not carried into the
  // rebuilt grid.
  EXPECT_EQ(grid->FieldNames(), "B,A");

  // The manager's own list (A, then B) after the host put none in A's place.
  manager_->GetColumnSetItems(kSet, gridWithAHole().get());
  EXPECT_EQ(ItemNames(), "A,B");
  manager_->GetItems()->SetItem(0, static_cast<vv::IColumnSetItem*>(nullptr));
  std::string field;
  // Slot 0 is empty now, so the search has to pass it to reach B, whose direction 1 was read from
  // the saved value.
  EXPECT_EQ(manager_->GetSortColumn(field), TColSortDirection::sdAsc);
  EXPECT_EQ(field, "B");
}

// --- the delimited text ------------------------------------------------------------------------------

TEST(ColumnSetText, SplitDelimited_FollowsTheDelimitedTextRules) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::string> entries;
  };
  // An empty text has no entries at all, while a delimiter always has one on each side: ",a,,"
  // gives four. Inside quotes, blanks and delimiters lose their meaning and a doubled quote stands
  // for one; without a closing quote the entry runs to the end of the text.
  const Case cases[] = {
      {"empty", "", {}},
      {"blanks only", "  \t", {}},
      {"plain", "a,b,c", {"a", "b", "c"}},
      {"empty entries and a trailing delimiter", ",a,,", {"", "a", "", ""}},
      {"a blank ends an entry", "a b,c", {"a", "b", "c"}},
      {"blanks after a delimiter are skipped", "a,  b", {"a", "b"}},
      {"a quoted part is taken whole", "\"a, b\",c", {"a, b", "c"}},
      {"a doubled quote is one quote", "\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"an unclosed quote takes the rest", "\"a,b", {"a,b"}},
      {"text in GBK's range", "合计,金额", {"合计", "金额"}},
  };
  for (const Case& c : cases) EXPECT_EQ(vv::SplitDelimited(c.text, ','), c.entries) << c.name;
}

TEST(ColumnSetText, QuoteDelimited_QuotesOnlyWhatWouldNotReadBack) {
  for (const std::string entry : {"plain", "合计", "a b", "a,b", "\"q\"", "t\tab", ""}) {
    const std::string quoted = vv::QuoteDelimited(entry, ',');
    // These three read back as they are and must stay unquoted, so ordinary field names look the
    // same in the settings file as in the grid.
    if (entry == "plain" || entry == "合计" || entry.empty()) {
      EXPECT_EQ(quoted, entry);
    }
    // The entry is written twice with a delimiter between, so a quoted part that ran on too far
    // would swallow the second one. It also covers the empty entry: "," gives two empty entries,
    // where an empty text alone would give none.
    EXPECT_EQ(vv::SplitDelimited(quoted + "," + quoted, ','), (std::vector<std::string>{entry, entry})) << entry;
  }
}

}  // namespace
