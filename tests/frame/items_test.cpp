/*
 * Tests the reference-counted item list, the error records made through the host, and the progress
 * views. The list tests put small numbered objects into a TItems and watch three things: reference
 * counts, the order of the items, and the notifications a recorder collects. The tests on the
 * frame fixture change what the host's factory offers, to reach the paths where a service or
 * procedure is refused. The last two tests cover the view used when none is given and the
 * arithmetic of sub-ranges.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/error_info.h"
#include "frame/items.h"
#include "frame/progress_view.h"
#include "hostapp/progress_views.h"
#include "tests/common/frame_fixture.h"

namespace {

using vv::ComPtr;
using vv::ItemNotification;

// The list hands items back as plain IInterface; this interface lets a test ask one for its
// number.
struct IThing : vv::IInterface {
  static constexpr vv::Guid kIID = "{B0000000-0000-0000-0000-000000000001}"_guid;
  using Parent = vv::IInterface;
  virtual int Id() = 0;
};

// The ComPtr from Make holds one reference, so RefCount in these tests is that one plus one for
// each list slot holding the object.
class Thing final : public vv::Implements<vv::RefCountedObject, IThing> {
 public:
  explicit Thing(int id) : id_(id) {}
  int Id() override { return id_; }

 private:
  int id_;
};

// A handler that records each notification with the id of the item it carries,
// read through the item: a handler may read the item it is told about.
struct Recorder {
  // Each entry reads kind:id, so "2:1" is a notification of kind 2 about the item numbered 1.
  std::vector<std::string> seen;
  vv::ItemsNotifyEvent Handler() {
    return [this](vv::IInterface* item, ItemNotification kind) {
      auto thing = vv::QueryAs<IThing>(item);
      seen.push_back(std::to_string(static_cast<int>(kind)) + ":" +
                     (thing ? std::to_string(thing->Id()) : "none"));
    };
  }
};

// Answers -1 when the slot gives no item or the item is no IThing; the tests use positive ids, so
// the two cannot be confused.
int Id(vv::IItems& items, int index) {
  auto thing = vv::QueryAs<IThing>(items.GetItem(index).get());
  return thing ? thing->Id() : -1;
}

TEST(Items, NewListIsEmptyAndAnswersNoneOutsideIt) {
  ComPtr<vv::IItems> items = vv::Make<vv::TItems>();
  EXPECT_EQ(items->GetCount(), 0);
  // Reading outside the list answers null, whereas changing it there raises, as a later test
  // shows.
  EXPECT_FALSE(items->GetItem(0));
  EXPECT_FALSE(items->GetItem(-1));
}

TEST(Items, AddDeleteAndClearCountReferencesAndNotifyWhileTheItemIsHeld) {
  ComPtr<Thing> a = vv::Make<Thing>(1);
  ComPtr<Thing> b = vv::Make<Thing>(2);
  ComPtr<vv::TItems> items = vv::Make<vv::TItems>();
  Recorder rec;
  items->SetOnNotify(rec.Handler());

  EXPECT_EQ(items->Add(a->Unknown()), 0);
  // The same object may stand in several slots, and each slot counts a reference: 1 + 2 = 3.
  EXPECT_EQ(items->Add(a->Unknown()), 1);
  EXPECT_EQ(items->Add(b->Unknown()), 2);
  EXPECT_EQ(a->RefCount(), 3);

  items->Delete(0);
  EXPECT_EQ(a->RefCount(), 2);
  // The later items have moved down: the second entry of item 1 is now at index 0.
  EXPECT_EQ(Id(*items, 0), 1);

  items->Clear();
  items->Clear();  // an empty list notifies nothing
  EXPECT_EQ(items->GetCount(), 0);
  EXPECT_EQ(a->RefCount(), 1);
  EXPECT_EQ(b->RefCount(), 1);
  // Three adds give kind 0, and each removal gives kind 2. After Delete the list is 1, 2, and
  // Clear reports 2 before 1, so it works from the last item to the first. The ids could be read,
  // so every item was still alive when its notification came.
  EXPECT_EQ(rec.seen, (std::vector<std::string>{"0:1", "0:1", "0:2", "2:1", "2:2", "2:1"}));
}

TEST(Items, LastReferenceToTheList_ReleasesEveryItem) {
  ComPtr<Thing> a = vv::Make<Thing>(1);
  {
    ComPtr<vv::IItems> items = vv::Make<vv::TItems>();
    items->Add(a->Unknown());
    items->Add(a->Unknown());
    EXPECT_EQ(a->RefCount(), 3);
  }
  // Leaving the block drops the only reference to the list, and its two slots give theirs back: 3
  // - 2 = 1.
  EXPECT_EQ(a->RefCount(), 1);
}

TEST(Items, ExchangeAndSetItemNotifyNothingAndSetItemToItselfIsSafe) {
  ComPtr<vv::TItems> items = vv::Make<vv::TItems>();
  ComPtr<Thing> a = vv::Make<Thing>(1);
  ComPtr<Thing> b = vv::Make<Thing>(2);
  items->Add(a->Unknown());
  items->Add(b->Unknown());
  Recorder rec;
  // Set after the adds, so anything recorded could only come from Exchange or SetItem.
  items->SetOnNotify(rec.Handler());

  items->Exchange(0, 1);
  EXPECT_EQ(Id(*items, 0), 2);
  EXPECT_EQ(Id(*items, 1), 1);

  a.Reset();  // the list holds the only reference now
  ComPtr<vv::IInterface> held = items->GetItem(1);
  vv::IInterface* raw = held.get();
  held.Reset();
  // Slot 1 now holds the only reference to raw. SetItem has to take the new reference before it
  // releases the old one, or the object would be destroyed in between.
  items->SetItem(1, raw);
  EXPECT_EQ(Id(*items, 1), 1);
  EXPECT_TRUE(rec.seen.empty());
}

TEST(Items, IndexesOutsideTheListRaiseTheListIndexError) {
  ComPtr<vv::TItems> items = vv::Make<vv::TItems>();
  ComPtr<Thing> a = vv::Make<Thing>(1);
  items->Add(a->Unknown());
  items->Add(a->Unknown());
  struct Case {
    const char* what;
    std::function<void()> call;
  };
  // With two items the valid indexes are 0 and 1. Exchange is tried with a bad second and a bad
  // first index, and the count afterwards shows that no refused call removed anything.
  const Case cases[] = {
      {"Exchange 0 and 2", [&] { items->Exchange(0, 2); }},
      {"Exchange -1 and 0", [&] { items->Exchange(-1, 0); }},
      {"Delete 2", [&] { items->Delete(2); }},
      {"SetItem 5", [&] { items->SetItem(5, a->Unknown()); }},
  };
  for (const Case& c : cases) EXPECT_THROW(c.call(), vv::EListError) << c.what;
  EXPECT_EQ(items->GetCount(), 2);
}

using ItemsFrameTest = vvtest::FrameTest;

TEST_F(ItemsFrameTest, NewItems_ComesFromTheHostsFactory) {
  ComPtr<vv::IItems> items = vv::NewItems();
  ASSERT_TRUE(items);
  EXPECT_EQ(items->GetCount(), 0);
  host().Factory().RefuseService(vv::IItems::kIID.ToString());
  // A refused service comes back as null, not as an exception, so callers of NewItems have to test
  // the result.
  EXPECT_FALSE(vv::NewItems());
}

TEST_F(ItemsFrameTest, NewErrorInfo_AsksTheHostForItsProcedureOnce) {
  ComPtr<vv::IErrorInfo> first = vv::NewErrorInfo();
  ComPtr<vv::IErrorInfo> second = vv::NewErrorInfo();
  ASSERT_TRUE(first && second);
  EXPECT_NE(first.get(), second.get());
  // Two records but one lookup: the procedure's address is kept after the first call.
  EXPECT_EQ(host().Factory().GetProcCalls("NewErrorInfo"), 1);

  first->SetErrorFmt(1000002, "%s-%d", {"x", 7});
  second->Assign(first.get());
  EXPECT_EQ(second->GetErrorCode(), 1000002);
  EXPECT_EQ(second->GetErrorMsg(), "x-7");
  // Replaces the text alone; the code taken over by Assign stays.
  second->SetMsg("only the text");
  EXPECT_EQ(second->GetErrorCode(), 1000002);
  second->Clear();
  EXPECT_EQ(second->GetErrorCode(), 0);
  EXPECT_EQ(second->GetErrorMsg(), "");
}

TEST_F(ItemsFrameTest, NewErrorInfo_RaisesWhenTheHostOffersNoProcedure) {
  host().Factory().SetProc("NewErrorInfo", nullptr);
  EXPECT_THROW(vv::NewErrorInfo(), vv::Exception);
}

// Passed to the host as void*, so the compiler cannot check the signature; it has to match the one
// NewErrorInfo calls through.
void NewErrorInfoIntoNothing(void** errorInfo) { *errorInfo = nullptr; }

// A manager built on no record would hand the host none from GetErrorInfo.
TEST_F(ItemsFrameTest, NewErrorInfo_RaisesWhenTheHostsProcedureAnswersNoRecord) {
  host().Factory().SetProc("NewErrorInfo", reinterpret_cast<void*>(&NewErrorInfoIntoNothing));
  EXPECT_THROW(vv::NewErrorInfo(), vv::Exception);
}

TEST(DefaultProgressView, AnswersNothingAndAcceptsEverything) {
  ComPtr<vv::IProgressView> view = vv::ProgressOrDefault(nullptr);
  view->Start("任何文本", 100, "进度");
  view->SetSubRange(10, 20);
  view->SetPosition(50);
  // The default view drops the position it was given, so 50 reads back as 0.
  EXPECT_EQ(view->GetPosition(), 0);
  EXPECT_FALSE(view->IsShown());

  ComPtr<vvhost::RecordingProgressView> given = vv::Make<vvhost::RecordingProgressView>();
  EXPECT_EQ(vv::ProgressOrDefault(given.get()).get(), given.get());
}

TEST(ProgressState, SubRangesMapPositionsIntoTheirPartOfTheBar) {
  struct Case {
    const char* what;
    int low, high, position, percent;
    bool sub;
  };
  // The maximum is 100 in each case. Position 50 in the sub-range 40 to 80 gives 40 + (80 - 40) *
  // 50 / 100 = 60 percent, and 250 is held at 100.
  const Case cases[] = {
      {"plain half", 0, 0, 50, 50, false},
      {"sub-range start", 40, 80, 0, 40, true},
      {"sub-range middle", 40, 80, 50, 60, true},
      {"sub-range end", 40, 80, 100, 80, true},
      {"beyond the maximum", 0, 0, 250, 100, false},
  };
  for (const Case& c : cases) {
    vvhost::ProgressState s;
    s.Start(100);
    if (c.sub) s.SetSubRange(c.low, c.high);
    s.SetPosition(c.position);
    EXPECT_EQ(s.Percent(), c.percent) << c.what;
  }
}

}  // namespace
