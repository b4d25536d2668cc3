/*
 * Tests the reader of the report fill mode configuration by writing XML text to a temporary file,
 * loading it and walking the object tree from the configuration through fill modes and categories
 * down to reports. The loader takes a path, so the fixture's Load first has Write put the text on
 * disk. Integers are converted on access: a document with a bad number still loads, and the error
 * comes when that number is read. The last two tests use no file and cover the text helpers for
 * flags and descriptions.
 */
#include "config/report_fill_mode_xml.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "frame/exceptions.h"
#include "frame/text/text.h"
#include "tests/common/temp_dir.h"

namespace {

using vv::ComPtr;

// Two fill modes (the first of MODE 2 before a second one), a fill mode without
// categories, a category without reports, and every item of a report.
constexpr const char* kConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<RepFillModeConfig DefalutMode="2" UniqueID="UID-2024-01">
  <RepFillMode MODE="1" CAPTION="简易模式"><RepFileDesc>简易</RepFileDesc></RepFillMode>
  <RepFillMode MODE="2" CAPTION="完整模式">
    <RepFileDesc>  说明\n第二行  </RepFileDesc>
    <RepCategory CODE="ZH" CAPTION="综合所得">
      <Report CLASS="{6B0E2A10-0603-4101-8A01-000000000101}" CAPTION="工资" ENABLE="TRUE" NbFuncCode="F01" ISMUST="false"/>
      <Report CLASS="{6B0E2A10-0603-4102-8A01-000000000102}" CAPTION="劳务" ENABLE="yes" NbFuncCode="F02" ISMUST="True"/>
    </RepCategory>
    <RepCategory CODE="KONG" CAPTION="空类别"/>
  </RepFillMode>
  <RepFillMode MODE="2" CAPTION="第二个模式2"/>
</RepFillModeConfig>
)";

class RepFillModeXmlTest : public ::testing::Test {
 protected:
  // The stream is a temporary, so the file is closed at the end of its statement, before the
  // loader opens it. Binary mode keeps line ends as given. The name is fixed, so a further call in
  // the same test overwrites the file.
  std::string Write(const std::string& content) {
    const std::string path = dir_.File("RepFillMode.xml");
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  ComPtr<vv::IXMLRepFillModeConfigType> Load(const std::string& content) {
    return vv::LoadRepFillModeConfig(Write(content));
  }

  vvtest::TempDir dir_;
};

TEST_F(RepFillModeXmlTest, Load_ReadsEveryItemInDocumentOrder) {
  ComPtr<vv::IXMLRepFillModeConfigType> config = Load(kConfig);
  EXPECT_EQ(config->GetNodeName(), "RepFillModeConfig");
  // The attribute is spelled DefalutMode in the XML too, so the spelling belongs to the format and
  // cannot be changed in the code alone.
  EXPECT_EQ(config->Get_DefalutMode(), 2);
  EXPECT_EQ(config->Get_UniqueID(), "UID-2024-01");
  ASSERT_EQ(config->GetCount(), 3);
  EXPECT_EQ(config->Get_RepFillMode(0)->Get_MODE(), 1);
  // A fill mode without categories answers an empty list, not null, so the count can be asked for
  // directly.
  EXPECT_EQ(config->Get_RepFillMode(0)->Get_RepCategory()->GetCount(), 0);
  EXPECT_EQ(config->Get_RepFillMode(2)->Get_CAPTION(), "第二个模式2");

  ComPtr<vv::IXMLRepFillModeType> mode = config->Get_RepFillMode(1);
  EXPECT_EQ(mode->Get_CAPTION(), "完整模式");
  // The raw string holds a backslash and the letter n, not a line break. The getter passes this
  // and the outer blanks through; Trim and ConvertRepFileDesc do the tidying.
  EXPECT_EQ(mode->Get_RepFileDesc(), "  说明\\n第二行  ");
  ComPtr<vv::IXMLRepCategoryTypeList> categories = mode->Get_RepCategory();
  ASSERT_EQ(categories->GetCount(), 2);
  EXPECT_EQ(categories->Get_Item(1)->Get_CODE(), "KONG");
  EXPECT_EQ(categories->Get_Item(1)->GetCount(), 0);

  ComPtr<vv::IXMLRepCategoryType> category = categories->Get_Item(0);
  EXPECT_EQ(category->Get_CAPTION(), "综合所得");
  ASSERT_EQ(category->GetCount(), 2);
  ComPtr<vv::IXMLReportType> report = category->Get_Report(1);
  EXPECT_EQ(report->Get_CLASS(), "{6B0E2A10-0603-4102-8A01-000000000102}");
  EXPECT_EQ(report->Get_CAPTION(), "劳务");
  EXPECT_EQ(report->Get_ENABLE(), "yes");
  EXPECT_EQ(report->Get_NbFuncCode(), "F02");
  EXPECT_EQ(report->Get_ISMUST(), "True");
  // The collection's own node access answers the item class too.
  EXPECT_TRUE(vv::QueryAs<vv::IXMLReportType>(category->GetNode(0).get()));
  EXPECT_THROW(category->Get_Report(2), vv::EListError);
}

// Load accepts elements without attributes. Text getters then answer an empty string, while
// integer getters have nothing to convert and raise EConvertError.
TEST_F(RepFillModeXmlTest, MissingItems_TextReadsEmptyIntegerRaises) {
  ComPtr<vv::IXMLRepFillModeConfigType> config =
      Load("<RepFillModeConfig><RepFillMode><RepCategory><Report/></RepCategory></RepFillMode></RepFillModeConfig>");
  EXPECT_EQ(config->Get_UniqueID(), "");
  EXPECT_THROW(config->Get_DefalutMode(), vv::EConvertError);
  EXPECT_THROW(config->Get_RepFillMode(0)->Get_MODE(), vv::EConvertError);
  EXPECT_EQ(config->Get_RepFillMode(0)->Get_RepFileDesc(), "");
  EXPECT_EQ(config->Get_RepFillMode(0)->Get_RepCategory()->Get_Item(0)->Get_Report(0)->Get_CLASS(), "");
}

// $10 is the Pascal notation for 16 and is refused all the same; 99999999999 is past 2147483647,
// the 32-bit limit.
TEST_F(RepFillModeXmlTest, Integers_OnlyDecimalTextReads) {
  struct Case {
    const char* name;
    const char* text;
    bool reads;
    int value;
  } cases[] = {
      {"plain", "2", true, 2},       {"negative", "-1", true, -1}, {"hexadecimal", "$10", false, 0},
      {"letters", "two", false, 0},  {"empty", "", false, 0},      {"decimal point", "2.0", false, 0},
      {"too large", "99999999999", false, 0},
  };
  for (const Case& c : cases) {
    // The text goes unescaped into the attribute, so a new case must not hold a quote, an
    // ampersand or a less-than sign.
    ComPtr<vv::IXMLRepFillModeConfigType> config =
        Load(std::string("<RepFillModeConfig DefalutMode=\"") + c.text + "\"/>");
    if (c.reads) EXPECT_EQ(config->Get_DefalutMode(), c.value) << c.name;
    else EXPECT_THROW(config->Get_DefalutMode(), vv::EConvertError) << c.name;
  }
}

// The DOCTYPE case is well-formed and has the right document element, so the declaration or its
// entity must be what gets it refused. The empty case is an existing file of zero bytes, unlike
// the last check, whose file is not written.
TEST_F(RepFillModeXmlTest, Load_RefusesWhatIsNoConfiguration) {
  struct Case {
    const char* name;
    const char* content;
  } cases[] = {
      {"not well-formed", "<RepFillModeConfig><RepFillMode></RepFillModeConfig>"},
      {"other document element", "<RepFillModeConfigs/>"},
      {"names are case-sensitive", "<repfillmodeconfig/>"},
      {"a document type declaration",
       "<!DOCTYPE RepFillModeConfig [<!ENTITY x \"y\">]><RepFillModeConfig UniqueID=\"&x;\"/>"},
      {"empty file", ""},
  };
  for (const Case& c : cases) EXPECT_THROW(Load(c.content), vv::Exception) << c.name;
  EXPECT_THROW(vv::LoadRepFillModeConfig(dir_.File("missing.xml")), vv::Exception);
}

TEST_F(RepFillModeXmlTest, Setters_AddAndInsert_ChangeTheDocumentInMemory) {
  ComPtr<vv::IXMLRepFillModeConfigType> config = Load("<RepFillModeConfig/>");
  config->Set_DefalutMode(1);
  config->Set_UniqueID("U&<1>");
  ComPtr<vv::IXMLRepFillModeType> second = config->Add();
  second->Set_MODE(2);
  // Inserting at 0 moves the mode added earlier to index 1, which the reads below rely on.
  ComPtr<vv::IXMLRepFillModeType> first = config->Insert(0);
  first->Set_MODE(1);
  first->Set_RepFileDesc("a<b");
  ComPtr<vv::IXMLReportType> report = first->Get_RepCategory()->Add()->Add();
  report->Set_ENABLE("TRUE");
  EXPECT_EQ(config->Get_DefalutMode(), 1);
  EXPECT_EQ(config->Get_UniqueID(), "U&<1>");
  ASSERT_EQ(config->GetCount(), 2);
  EXPECT_EQ(config->Get_RepFillMode(0)->Get_MODE(), 1);
  EXPECT_EQ(config->Get_RepFillMode(0)->Get_RepFileDesc(), "a<b");
  EXPECT_EQ(config->Get_RepFillMode(0)->Get_RepCategory()->Get_Item(0)->Get_Report(0)->Get_ENABLE(), "TRUE");
  EXPECT_EQ(config->Get_RepFillMode(1)->Get_MODE(), 2);
  EXPECT_THROW(config->Insert(3), vv::EListError);

  // A node removed from the list stays readable for whoever still holds it.
  EXPECT_EQ(config->Remove(first.get()), 0);
  EXPECT_EQ(config->GetCount(), 1);
  EXPECT_EQ(first->Get_MODE(), 1);
  config->Clear();
  EXPECT_EQ(config->GetCount(), 0);
  EXPECT_EQ(second->Get_MODE(), 2);
}

// The whole text must match: neither a leading blank nor an extra letter is forgiven. Note that
// "1" is false here, although a Boolean property set from text takes it as true.
TEST(RepFillModeTextTest, Flags_TrueInAnyLetterCaseOnly) {
  struct Case {
    const char* text;
    bool flag;
  } cases[] = {{"TRUE", true}, {"true", true}, {"TrUe", true}, {"1", false},
               {"yes", false}, {"", false},    {" TRUE", false}, {"TRUEX", false}};
  for (const Case& c : cases) EXPECT_EQ(vv::XmlFlag(c.text), c.flag) << "\"" << c.text << "\"";
}

// Trimming has to come first. In the trailing case the blanks go, then the final sequence becomes
// CR LF and stays; in the other order Trim would strip that new line break, as it strips the real
// one in the first case. The b sequence becomes a single blank.
TEST(RepFillModeTextTest, Description_TrimmedThenSequencesTurned) {
  struct Case {
    const char* name;
    const char* text;
    const char* shown;
  } cases[] = {
      {"blanks around, inner sequences", " \t 第一行\\n第二\\b行 \r\n", "第一行\r\n第二 行"},
      {"capital letters too", "a\\Nb\\Bc", "a\r\nb c"},
      {"a trailing sequence stays a line break", "  end\\n  ", "end\r\n"},
      {"a lone backslash stays", "a\\x\\", "a\\x\\"},
      {"nothing to turn", "纯文本", "纯文本"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vv::ConvertRepFileDesc(vv::Trim(c.text)), c.shown) << c.name;
}

}  // namespace
