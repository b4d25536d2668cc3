/*
 * Tests the platform layer's table of windows: registering and removing them, finding them by
 * class and caption, walking the tree below one, and reading a class name. The fixture's helpers
 * build small trees, with handles as the only link between the calls; handle 0 means no window, or
 * no parent. The table belongs to the process, so whatever a case registers has to be gone before
 * the next one starts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

// Each case starts on an empty desktop: every window a case registers goes again
// with its top-level window at the end.
class WindowTable : public ::testing::Test {
 protected:
  void TearDown() override {
    // Removing a top-level window takes those below with it, so children need no list. A window
    // the case already removed just answers 0 here.
    for (vvp_window w : tops_) vvp_unregister_window(w);
  }

  vvp_window Top(const char* className, const char* caption) {
    vvp_window w = vvp_register_window(className, caption, 0);
    // An EXPECT, because the ASSERT macros return without a value and cannot stand in a function
    // that returns one.
    EXPECT_NE(w, 0u);
    tops_.push_back(w);
    return w;
  }
  static vvp_window Child(vvp_window parent, const char* className, const char* caption = "") {
    vvp_window w = vvp_register_window(className, caption, parent);
    EXPECT_NE(w, 0u);
    return w;
  }

  static std::string ClassName(vvp_window w) {
    char buffer[256];
    // An unknown window leaves an empty text in the buffer, so this helper then answers "".
    vvp_get_class_name(w, buffer, sizeof buffer);
    return buffer;
  }

  // The windows below parent in the order of the walk.
  static std::vector<vvp_window> Below(vvp_window parent) {
    std::vector<vvp_window> seen;
    // The visitor is a plain function pointer, so the lambda captures nothing and gets its vector
    // through the context. Returning 1 keeps the walk going.
    vvp_enum_child_windows(
        parent,
        [](vvp_window w, void* context) {
          static_cast<std::vector<vvp_window>*>(context)->push_back(w);
          return 1;
        },
        &seen);
    return seen;
  }

 private:
  std::vector<vvp_window> tops_;
};

TEST_F(WindowTable, FindWindow_MatchesTopLevelWindowsByExactClassAndCaption) {
  const vvp_window portal = Top("Tfrm_MainFrame", "Tavori门户");
  const vvp_window other = Top("Tfrm_MainFrame", "another");
  Child(portal, "Tfrm_MainFrame", "Tavori门户");  // a child is no top-level window

  // A null class or caption matches any; when several windows fit, the one registered first is
  // answered.
  struct Case {
    const char* what;
    const char* className;
    const char* caption;
    vvp_window expected;
  } const cases[] = {
      {"class and caption", "Tfrm_MainFrame", "Tavori门户", portal},
      {"the other caption", "Tfrm_MainFrame", "another", other},
      {"any caption finds the first", "Tfrm_MainFrame", nullptr, portal},
      {"any class", nullptr, "another", other},
      {"another letter case", "tfrm_mainframe", "Tavori门户", 0},
      {"a caption's prefix", "Tfrm_MainFrame", "Tavori", 0},
      {"no such class", "TFrmView", nullptr, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(vvp_find_window(c.className, c.caption), c.expected) << c.what;
}

TEST_F(WindowTable, FindChildWindow_LooksAtDirectChildrenAfterTheGivenOne) {
  const vvp_window top = Top("Top", "");
  const vvp_window first = Child(top, "TfrmMainFrameNSGL", "纳税管理首页");
  const vvp_window second = Child(top, "TfrmMainFrameNSGL", "纳税管理首页");
  const vvp_window deep = Child(first, "Deep", "x");

  // The second argument is where the search resumes: 0 starts at the first child, and passing each
  // result back in yields first, second and then 0.
  EXPECT_EQ(vvp_find_child_window(top, 0, "TfrmMainFrameNSGL", "纳税管理首页"), first);
  EXPECT_EQ(vvp_find_child_window(top, first, "TfrmMainFrameNSGL", "纳税管理首页"), second);
  EXPECT_EQ(vvp_find_child_window(top, second, "TfrmMainFrameNSGL", "纳税管理首页"), 0u);
  EXPECT_EQ(vvp_find_child_window(top, 0, "Deep", nullptr), 0u) << "a grandchild is not a direct child";
  EXPECT_EQ(vvp_find_child_window(first, 0, "Deep", "x"), deep);
  EXPECT_EQ(vvp_find_child_window(top, deep, nullptr, nullptr), 0u) << "after a window of another parent";
  EXPECT_EQ(vvp_find_child_window(top + 100000, 0, nullptr, nullptr), 0u) << "an unknown parent";
}

TEST_F(WindowTable, EnumChildWindows_WalksEveryWindowBelowDepthFirstInRegistrationOrder) {
  const vvp_window top = Top("Top", "");
  const vvp_window a = Child(top, "A");
  const vvp_window b = Child(top, "B");
  const vvp_window a1 = Child(a, "A1");
  const vvp_window b1 = Child(b, "B1");
  const vvp_window a11 = Child(a1, "A11");

  // a1 was registered after b but comes before it, since the walk finishes everything below a
  // before it goes on to b.
  EXPECT_EQ(Below(top), (std::vector<vvp_window>{a, a1, a11, b, b1}));
  EXPECT_EQ(Below(a), (std::vector<vvp_window>{a1, a11}));
  EXPECT_TRUE(Below(a11).empty());
  // The answer is 0 when there is nothing to visit and 1 when a walk runs to its end.
  EXPECT_EQ(vvp_enum_child_windows(a11, [](vvp_window, void*) { return 1; }, nullptr), 0);
  EXPECT_EQ(vvp_enum_child_windows(top, [](vvp_window, void*) { return 1; }, nullptr), 1);
}

TEST_F(WindowTable, EnumChildWindows_StopsWhenTheVisitorSaysSo) {
  const vvp_window top = Top("Top", "");
  Child(top, "A");
  Child(top, "B");
  int calls = 0;
  EXPECT_EQ(vvp_enum_child_windows(
                top,
                [](vvp_window, void* context) {
                  ++*static_cast<int*>(context);
                  // Returning 0 ends the walk at A, and the walk itself then answers 0, the same
                  // as for a window with nothing below it.
                  return 0;
                },
                &calls),
            0);
  EXPECT_EQ(calls, 1);
}

// A visitor that closes a window the walk has not reached yet must not be handed
// that window afterwards.
TEST_F(WindowTable, EnumChildWindows_SkipsWindowsRemovedDuringTheWalk) {
  const vvp_window top = Top("Top", "");
  const vvp_window a = Child(top, "A");
  const vvp_window b = Child(top, "B");
  Child(b, "B1");
  struct Walk {
    vvp_window closeOnA;
    std::vector<std::string> seen;
  } walk{b, {}};
  vvp_enum_child_windows(
      top,
      [](vvp_window w, void* context) {
        auto* state = static_cast<Walk*>(context);
        state->seen.push_back(ClassName(w));
        // On the first visit, to A, this removes B and with it B1, so neither may follow in the
        // record.
        if (state->seen.size() == 1) vvp_unregister_window(state->closeOnA);
        return 1;
      },
      &walk);
  EXPECT_EQ(walk.seen, (std::vector<std::string>{"A"}));
  EXPECT_TRUE(vvp_is_window(a));
}

TEST_F(WindowTable, UnregisterWindow_RemovesTheWindowsBelowAndItsHandleIsNeverReused) {
  const vvp_window top = Top("Top", "");
  const vvp_window a = Child(top, "A");
  const vvp_window a1 = Child(a, "A1");
  const vvp_window a11 = Child(a1, "A11");
  const vvp_window b = Child(top, "B");

  EXPECT_EQ(vvp_unregister_window(a), 1);
  EXPECT_EQ(vvp_unregister_window(a), 0);
  for (vvp_window gone : {a, a1, a11}) EXPECT_FALSE(vvp_is_window(gone));
  EXPECT_TRUE(vvp_is_window(b));
  EXPECT_EQ(Below(top), (std::vector<vvp_window>{b}));

  const vvp_window again = Child(top, "A");
  // With a reused handle, a caller still holding the old one would reach the new window without
  // noticing.
  EXPECT_NE(again, a);
  EXPECT_EQ(vvp_register_window("X", "", a), 0u) << "a window under a parent that is gone";
}

TEST_F(WindowTable, RegisterWindow_RefusesMissingTextsAndAFullTable) {
  EXPECT_EQ(vvp_register_window(nullptr, "", 0), 0u);
  EXPECT_EQ(vvp_register_window("A", nullptr, 0), 0u);
  EXPECT_EQ(vvp_register_window("A", "", 999999), 0u);

  const vvp_window top = Top("Top", "");
  int registered = 0;
  // The table's size is not assumed: the loop runs until a window is refused, and the count only
  // guards against a table without a limit.
  while (vvp_register_window("Fill", "", top)) {
    ++registered;
    ASSERT_LT(registered, 100000) << "the table never fills";
  }
  EXPECT_GT(registered, 0);
  // Top-level windows and children share the same room, so children alone can fill it for both.
  EXPECT_EQ(vvp_register_window("More", "", 0), 0u);
  EXPECT_EQ(vvp_unregister_window(top), 1);
  const vvp_window after = vvp_register_window("After", "", 0);
  EXPECT_NE(after, 0u) << "removing the filled window freed the room";
  // Registered without Top, so TearDown would not remove it.
  vvp_unregister_window(after);
}

TEST_F(WindowTable, GetClassName_CutsToTheBufferAndAnswersEmptyForAnUnknownWindow) {
  const vvp_window top = Top("TFrmView", "");
  char small[5] = "zzzz";
  // Five bytes hold four characters and the closing nul; the answer counts the characters only.
  EXPECT_EQ(vvp_get_class_name(top, small, sizeof small), 4);
  EXPECT_STREQ(small, "TFrm");
  char buffer[256] = "zzzz";
  EXPECT_EQ(vvp_get_class_name(top + 100000, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
  // A buffer size of 0 has no room even for the nul, and the answer is 0 although the window
  // exists.
  EXPECT_EQ(vvp_get_class_name(top, buffer, 0), 0);
  EXPECT_EQ(ClassName(top), "TFrmView");
}

}  // namespace
