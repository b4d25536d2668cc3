// The INI text edited in place: what other programs wrote stays byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "support/ini.h"

namespace {

using vv::IniText;

TEST(IniTextTest, Write_ReplacesTheKeyLineAndKeepsEveryOtherLineAsItWas) {
  const std::string text =
      "; shared by several programs\r\n[Other]\r\n  Name = kept  \r\nodd line\r\n[Mine]\r\nA=1\r\nB=2\r\n";
  IniText ini(text);
  // Section and key are found without regard to case, and the replaced line takes the caller's
  // spelling: B=2 becomes b=3 with its CR LF kept.
  ini.Write("mine", "b", "3");
  EXPECT_EQ(ini.Text(),
            "; shared by several programs\r\n[Other]\r\n  Name = kept  \r\nodd line\r\n[Mine]\r\nA=1\r\nb=3\r\n");
}

TEST(IniTextTest, Write_AddsAfterTheSectionsLastKeyOrAddsTheSection) {
  IniText ini("[S]\nA=1\n; note\n\n[T]\nX=1");
  // B=2 goes directly after A=1, so the comment and the blank line stay below the keys.
  ini.Write("S", "B", "2");
  // X=1 has no line end, so one is added before the new section [U]; the added lines end in LF
  // like the rest of this text.
  ini.Write("U", "C", "3");
  EXPECT_EQ(ini.Text(), "[S]\nA=1\nB=2\n; note\n\n[T]\nX=1\n[U]\nC=3\n");
}

TEST(IniTextTest, NewText_UsesCrLf) {
  IniText ini;
  ini.Write("S", "K", "V");
  EXPECT_EQ(ini.Text(), "[S]\r\nK=V\r\n");
}

TEST(IniTextTest, KeyNamesAndRead_FollowTheFirstSectionOfAName) {
  // The second [s] has the same name but is not searched, so z is not found. The line ;c=3 is a
  // comment, and b = 2 yields its name without the space.
  IniText ini("[S]\nb = 2\n;c=3\na=1\n[s]\nz=9\n");
  EXPECT_EQ(ini.KeyNames("S"), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(ini.Read("s", "A").value_or("-"), "1");
  EXPECT_FALSE(ini.Read("S", "z"));
  EXPECT_FALSE(ini.Read("none", "a"));
  EXPECT_TRUE(ini.KeyNames("none").empty());
}

TEST(IniTextTest, IsValidEntry_RefusesWhatWouldMakeAnotherLineOrKey) {
  struct Case {
    const char* name;
    const char* key;
    const char* value;
    bool valid;
  } cases[] = {
      {"plain", "91330200MA2", "DJXH=1;TIME=2024-01-01 00:00:00", true},
      {"empty key", " ", "v", false},
      {"LF in key", "a\nb", "v", false},
      {"CR in value", "a", "v\r[x]", false},
      {"= in key", "a=b", "v", false},
      {"section-like key", "[a", "v", false},
      {"comment-like key", ";a", "v", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IniText::IsValidEntry(c.key, c.value), c.valid) << c.name;
  // A ] inside the name would close the section header early.
  EXPECT_FALSE(IniText::IsValidSection("a]b"));
  EXPECT_TRUE(IniText::IsValidSection("EPPortalPath_GS1"));
}

}  // namespace
