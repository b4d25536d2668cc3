/*
 * Drives the online help manager against a temporary home folder and checks what it reads, logs,
 * asks of the platform and starts. A test writes a catalogue file, makes a manager (which loads
 * the file while being made) and then calls its operations. Results are seen through the fakes in
 * the host's global access object, through the debugger's recorded lines, and through a small
 * shell script that stands in for the learning centre and writes its arguments to a file. The
 * order matters: catalogue and script first, then the manager, then clearing the recorded calls
 * and lines, then the operation under test. The fixture holds the paths and the count of started
 * programs that the tests share. Other tests work on the XML binding, the entry and list classes
 * and the service registration directly.
 */
#include "config/online_help_mgr_impl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "config/online_helps.h"
#include "frame/exceptions.h"
#include "frame/process.h"
#include "hostapp/global_access.h"
#include "support/gbk.h"
#include "tests/common/frame_fixture.h"
#include "tests/common/temp_dir.h"
#include "tests/common/wait.h"
#include "tests/common/company_record.h"

namespace {

namespace fs = std::filesystem;
using vv::ComPtr;
using vv::TOnlineHelpMgr;
using vvhost::Debugger;

// This value comes back as the "sh=" field and kRegion as the "area=" field of the learning
// centre's parameter string, so the expected strings are built from these constants and not typed
// again.
constexpr const char* kAgent = "91310000A001";
constexpr const char* kRegion = "3100";

// A catalogue with every list: repeated keys, a key in other letter case, an
// element of a list that is no entry, attributes, and targets holding "|".
constexpr const char* kCatalogue = R"(<?xml version="1.0" encoding="UTF-8"?>
<OnLineHelps>
  <OLYWZYList>
    <Item><Display>扣缴申报</Display><Key>YW01</Key><Value>/guide/kj?a=1|b=2</Value><Remark>kept nowhere</Remark></Item>
    <Note><Key>YW02</Key><Value>/not/an/entry</Value></Note>
    <Item><Display>同键第二条</Display><Key>YW01</Key><Value>/guide/second</Value></Item>
    <Item Key="YW03"><Display>小写</Display><Key>yw01</Key><Value>/guide/lower</Value></Item>
  </OLYWZYList>
  <OLCJWTLIst>
    <Item><Display>常见问题一</Display><Key>WT01</Key><Value>/faq/1</Value><Remark>dropped</Remark></Item>
  </OLCJWTLIst>
  <OLHelpList>
    <Item><Display>首页</Display><Key>93100-01-00-00-00</Key><Value>help://home</Value></Item>
    <Item><Display>申报</Display><Key>93100-02-00-00-00</Key><Value>help://sb?x=1|y=2</Value></Item>
    <Item><Display>申报重复</Display><Key>93100-02-00-00-00</Key><Value>help://sb-second</Value></Item>
  </OLHelpList>
  <KeyValueList>
    <Item><Display>dropped</Display><Key>KV01</Key><Value>/center/1|2</Value><Remark>备注一</Remark></Item>
    <Item><Key>KV-EMPTY</Key><Value></Value><Remark>no target</Remark></Item>
    <Item><Key>KV-NOVALUE</Key></Item>
  </KeyValueList>
</OnLineHelps>
)";

// The learning centre of the test: writes its arguments, one a line, into
// "started" beside it (through a rename, so a reader never sees half of it).
constexpr const char* kClassroom = R"(#!/bin/sh
dir=$(dirname "$0")
printf '%s\n' "$@" > "$dir/started.tmp"
mv "$dir/started.tmp" "$dir/started"
)";

// One entry as read: Display, Key, Value, Remark.
struct Entry {
  // The order of these members is the order of the braces in every expected list below and in
  // Entries, so moving one would silently pair texts with the wrong field.
  std::string display, key, value, remark;
  // Comparing all four texts lets a test compare whole vectors, so one EXPECT_EQ covers the number
  // of entries, their order and their contents.
  friend bool operator==(const Entry&, const Entry&) = default;
};

// GoogleTest finds this operator by argument-dependent lookup and prints entries as text when a
// comparison fails; without it the failure would show raw bytes.
std::ostream& operator<<(std::ostream& os, const Entry& e) {
  return os << "{" << e.display << ", " << e.key << ", " << e.value << ", " << e.remark << "}";
}

// Copies a list through its public interface, one entry at a time, so the tests see what a caller
// would get. Duplicate keys stay as separate entries because nothing is looked up by key here.
std::vector<Entry> Entries(vv::TOLHelpList& list) {
  std::vector<Entry> out;
  for (int i = 0; i < list.GetCount(); ++i) {
    ComPtr<vv::IHelpItem> item = list.GetHelpItem(i);
    out.push_back({item->GetDisplay(), item->GetKey(), item->GetValue(), item->GetRemark()});
  }
  return out;
}

// A host on a temporary home: its data folder for the catalogue, a portal folder
// for the learning centre, a region and a current agent.
class OnlineHelpTest : public vvtest::FrameTest {
 protected:
  // The base set-up has to run first, since global() reaches into the host. No manager is made and
  // no catalogue is written here: the tests choose the file's content, or its absence, before
  // loading.
  void SetUp() override {
    FrameTest::SetUp();
    global().subAppInfo->SetHome(dir_.Path().string());
    // The trailing slash is needed because paths are formed by plain concatenation, as in portal_
    // + kClassroomProgram.
    portal_ = dir_.File("Portal") + "/";
    fs::create_directories(portal_);
    global().platform->SetPortalDir(portal_);
    global().platform->SetRegion(kRegion);
    global().current = vvtest::UnstoredCompany(1, kAgent, "示例扣缴单位");
  }

  // Returns a reference to the live object, so a test can set a member such as platform or
  // subAppInfo to null and the manager meets that on its next use.
  vvhost::GlobalAccess& global() { return host().Global(); }
  // Reads the data folder from subAppInfo, so it must not be called once a test has set that to
  // null.
  std::string CataloguePath() { return global().subAppInfo->GetDataDir() + vv::kHelpCatalogueFile; }
  // Binary mode keeps the bytes as given, which the GBK test relies on. The temporary stream is
  // closed at the end of the statement, so the file is complete before a manager is made.
  void WriteCatalogue(const std::string& bytes) { std::ofstream(CataloguePath(), std::ios::binary) << bytes; }
  // The default mode includes the owner's execute bit, without which the script could not be
  // started. A test passes read and write alone to get a file that exists but cannot run.
  void InstallClassroom(fs::perms mode = fs::perms::owner_all) {
    const std::string path = portal_ + vv::kClassroomProgram;
    std::ofstream(path, std::ios::binary) << kClassroom;
    fs::permissions(path, mode);
  }

  // The manager made on kCatalogue with the learning centre installed, the lines
  // and calls of its making cleared.
  ComPtr<TOnlineHelpMgr> ReadyManager() {
    // Must come before the manager is made, because loading happens during its making; a catalogue
    // written later would not be seen by this manager.
    WriteCatalogue(kCatalogue);
    InstallClassroom();
    ComPtr<TOnlineHelpMgr> m = vv::Make<TOnlineHelpMgr>();
    // Loading leaves its own enter and leave lines, so they are dropped here and a test can
    // compare the recorded lines with exactly what its operation adds.
    debugger().ClearLines();
    global().platform->ClearCalls();
    // The baseline for Started(). A test that uses Started() has to come through here first,
    // otherwise starts made by earlier tests in the same process would count.
    startedBefore_ = vv::StartedProgramCount();
    return m;
  }

  // The arguments the learning centre got, waiting for it up to ten seconds; none
  // when it did not run.
  std::vector<std::string> StartedArgs() {
    // The script renames its finished file to this name, so once the file exists it holds all the
    // arguments. If the wait runs out, the stream fails to open, the loop reads nothing and the
    // result is empty.
    const std::string path = portal_ + "started";
    vvtest::WaitFor([&] { return fs::exists(path); });
    std::vector<std::string> lines;
    std::ifstream in(path);
    // One line stands for one argument, so a vector of size one shows that the whole parameter
    // string arrived as a single argument and was not split at spaces or quotes.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Removes the evidence of this start; otherwise the next call in a loop would find the old
    // file at once and return the previous case's arguments.
    fs::remove(path);
    startedBefore_ = vv::StartedProgramCount();  // this start is accounted for
    return lines;
  }
  // Whether a program was started that StartedArgs has not read yet: the frame's
  // count of started programs, known at once (the program's own file would show
  // only later, if ever).
  bool Started() { return vv::StartedProgramCount() != startedBefore_; }

  // Builds the expected argument of a page operation. With type "content" and target "/faq/1" it
  // gives "act=2;sh=91310000A001;cp=ZIZUR;area=3100;type=content;qrnInnerURL=/faq/1;". The target
  // goes in as it is, without escaping.
  static std::string PageParams(const std::string& type, const std::string& target) {
    return std::string("act=2;sh=") + kAgent + ";cp=ZIZUR;area=" + kRegion + ";type=" + type +
           ";qrnInnerURL=" + target + ";";
  }

  vvtest::TempDir dir_;
  // Number of program starts already accounted for; ReadyManager and StartedArgs move it forward,
  // and Started() compares the frame's count with it.
  size_t startedBefore_ = 0;
  std::string portal_;
};

// --- the catalogue ---------------------------------------------------------------------------

TEST_F(OnlineHelpTest, LoadFile_EachListInFileOrder_KeyValuesKeepRemarkTheOthersDisplay) {
  WriteCatalogue(kCatalogue);
  auto m = vv::Make<TOnlineHelpMgr>();
  // Three entries come from four child elements: the Note is skipped although it has a Key and a
  // Value. The Key attribute "YW03" is ignored in favour of the Key element "yw01", the bar in
  // "a=1|b=2" becomes "&", and the Remark is not carried over.
  EXPECT_EQ(Entries(*m->BusinessGuideList()),
            (std::vector<Entry>{{"扣缴申报", "YW01", "/guide/kj?a=1&b=2", ""},
                                {"同键第二条", "YW01", "/guide/second", ""},
                                {"小写", "yw01", "/guide/lower", ""}}));
  EXPECT_EQ(Entries(*m->FrequentQuestionList()), (std::vector<Entry>{{"常见问题一", "WT01", "/faq/1", ""}}));
  EXPECT_EQ(Entries(*m->OnlineHelpList()),
            (std::vector<Entry>{{"首页", "93100-01-00-00-00", "help://home", ""},
                                {"申报", "93100-02-00-00-00", "help://sb?x=1&y=2", ""},
                                {"申报重复", "93100-02-00-00-00", "help://sb-second", ""}}));
  // This list is the reverse of the others: Display is dropped and Remark is kept. An empty Value
  // and a missing one both read as an empty text, so they cannot be told apart after loading.
  EXPECT_EQ(Entries(*m->KeyValueList()), (std::vector<Entry>{{"", "KV01", "/center/1&2", "备注一"},
                                                             {"", "KV-EMPTY", "", "no target"},
                                                             {"", "KV-NOVALUE", "", ""}}));
  // One enter line and one leave line cover the load of all four lists, and the getters called
  // above add none.
  EXPECT_EQ(debugger().Texts(Debugger::Kind::kEnter), std::vector<std::string>{"TOnlineHelpMgr.LoadFile"});
  EXPECT_EQ(debugger().Texts(Debugger::Kind::kLeave), std::vector<std::string>{"TOnlineHelpMgr.LoadFile"});
  EXPECT_TRUE(debugger().Texts(Debugger::Kind::kLogW).empty());
}

// A replacement working byte by byte would also change the second half of 亅 (0x7C to 0x26) and
// corrupt the character. The Value holds three such characters and one real bar, so exactly one
// "&" may appear.
TEST_F(OnlineHelpTest, LoadFile_GbkCatalogue_KeepsCharactersWhoseSecondByteIsABar) {
  // 亅 is 0x81 0x7C in GBK: its second byte is the code of "|", which only the
  // bars themselves may become "&".
  WriteCatalogue(vv::ToGbk("<?xml version=\"1.0\" encoding=\"GBK\"?>\n"
                           "<OnLineHelps><OLHelpList><Item><Display>亅字</Display><Key>K亅</Key>"
                           "<Value>/亅|亅?q=亅</Value></Item></OLHelpList></OnLineHelps>")
                     .bytes);
  auto m = vv::Make<TOnlineHelpMgr>();
  EXPECT_EQ(Entries(*m->OnlineHelpList()), (std::vector<Entry>{{"亅字", "K亅", "/亅&亅?q=亅", ""}}));
}

TEST_F(OnlineHelpTest, LoadFile_MissingListsAndElements_GiveEmptyListsAndTexts) {
  // The first Item is empty and still counts as an entry, with four empty texts. The other three
  // lists are absent from the file, which must give lists of length zero and not null.
  WriteCatalogue("<OnLineHelps><OLHelpList><Item/><Item><Key>only</Key></Item></OLHelpList></OnLineHelps>");
  auto m = vv::Make<TOnlineHelpMgr>();
  EXPECT_EQ(m->BusinessGuideList()->GetCount(), 0);
  EXPECT_EQ(m->FrequentQuestionList()->GetCount(), 0);
  EXPECT_EQ(m->KeyValueList()->GetCount(), 0);
  EXPECT_EQ(Entries(*m->OnlineHelpList()), (std::vector<Entry>{{"", "", "", ""}, {"", "only", "", ""}}));
}

TEST_F(OnlineHelpTest, LoadFile_ListNamesAreExact_AFrequentQuestionsListSpelledOtherwiseIsNotRead) {
  // The first name differs from the one in kCatalogue by the case of a single letter (OLCJWTList
  // against OLCJWTLIst), and the second is all lower case. Both must stay unread, so correcting
  // the spelling in the reader would lose existing catalogues' entries.
  WriteCatalogue("<OnLineHelps><OLCJWTList><Item><Key>A</Key></Item></OLCJWTList>"
                 "<olhelplist><Item><Key>B</Key></Item></olhelplist></OnLineHelps>");
  auto m = vv::Make<TOnlineHelpMgr>();
  EXPECT_EQ(m->FrequentQuestionList()->GetCount(), 0);
  EXPECT_EQ(m->OnlineHelpList()->GetCount(), 0);
}

TEST_F(OnlineHelpTest, LoadFile_NoCatalogue_LogsThePathAndEveryLookupIsEmpty) {
  // The set-up writes no catalogue, so the file is truly missing here. Making the manager must
  // still succeed, with the problem reported as a single log line.
  auto m = vv::Make<TOnlineHelpMgr>();
  EXPECT_EQ(debugger().Texts(Debugger::Kind::kLogW),
            std::vector<std::string>{"[TOnlineHelpMgr.LoadFile]" + CataloguePath() + "不存在"});
  // The getters return references, so their addresses can be collected and looped over; they stay
  // valid while m is alive.
  for (const auto* list : {&m->BusinessGuideList(), &m->FrequentQuestionList(), &m->OnlineHelpList(),
                           &m->KeyValueList()})
    EXPECT_EQ((*list)->GetCount(), 0);
  global().platform->ClearCalls();
  // An empty key normally leads to the default entry, but with an empty list there is nothing to
  // show and the platform must not be asked.
  m->ShowOnlineHelps("", 0);
  EXPECT_TRUE(global().platform->CallsOf("ShowOnlineHelps").empty());
}

// A catalogue that cannot be read is logged with its reason and read no further;
// nothing outside the file is reached and no declared entity is expanded.
TEST_F(OnlineHelpTest, LoadFile_BadCatalogue_LogsTheReasonAndReadsNothing) {
  // Three inputs are not well-formed XML and must be reported as a format error; the other three
  // carry a DOCTYPE, which must be refused with a reason naming the DTD, whether its entities are
  // internal, external or the DTD itself lies elsewhere.
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;  // a part of the logged message
  } cases[] = {
      {"empty file", "", "格式错误"},
      {"not closed", "<OnLineHelps><OLHelpList><Item><Key>A</Key>", "格式错误"},
      {"not XML", "Key=A;Value=B", "格式错误"},
      {"internal entities",
       "<?xml version=\"1.0\"?><!DOCTYPE OnLineHelps [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
       "<OnLineHelps><OLHelpList><Item><Key>A</Key><Value>&b;</Value></Item></OLHelpList></OnLineHelps>",
       "DTD"},
      {"external entity",
       "<?xml version=\"1.0\"?><!DOCTYPE OnLineHelps [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
       "<OnLineHelps><OLHelpList><Item><Key>A</Key><Value>&x;</Value></Item></OLHelpList></OnLineHelps>",
       "DTD"},
      {"external DTD",
       "<?xml version=\"1.0\"?><!DOCTYPE OnLineHelps SYSTEM \"http://127.0.0.1:9/help.dtd\">"
       "<OnLineHelps><OLHelpList><Item><Key>A</Key></Item></OLHelpList></OnLineHelps>",
       "DTD"},
  };
  for (const Case& c : cases) {
    WriteCatalogue(c.bytes);
    // Each round makes a new manager, whose load writes its own line, so the earlier rounds' lines
    // have to go for the count of one below to hold.
    debugger().ClearLines();
    auto m = vv::Make<TOnlineHelpMgr>();
    EXPECT_EQ(m->OnlineHelpList()->GetCount(), 0) << c.name;
    const std::vector<std::string> logged = debugger().Texts(Debugger::Kind::kLogW);
    // An ASSERT, because the checks after it index logged[0], which would be out of range if
    // nothing was logged.
    ASSERT_EQ(logged.size(), 1u) << c.name;
    // rfind with start position 0 can match at the beginning only, so this is a prefix test; the
    // two find calls below accept their text anywhere in the line.
    EXPECT_EQ(logged[0].rfind("[TOnlineHelpMgr.LoadFile]", 0), 0u) << c.name << ": " << logged[0];
    EXPECT_NE(logged[0].find(CataloguePath()), std::string::npos) << c.name << ": " << logged[0];
    EXPECT_NE(logged[0].find(c.reason), std::string::npos) << c.name << ": " << logged[0];
    // "root:" is how the content of /etc/passwd would typically show, so its absence indicates
    // that the external entity's file did not end up in the message.
    EXPECT_EQ(logged[0].find("root:"), std::string::npos) << c.name << ": " << logged[0];
  }
}

TEST_F(OnlineHelpTest, LoadFile_NoSubApplicationInfo_LogsTheFailureWithItsName) {
  // Set to null before the manager is made, since the load needs it to find the data folder. The
  // failure must end up in the log under the operation's name and not escape from the making.
  global().subAppInfo = nullptr;
  auto m = vv::Make<TOnlineHelpMgr>();
  EXPECT_EQ(debugger().Texts(Debugger::Kind::kLogW),
            std::vector<std::string>{"[TOnlineHelpMgr.LoadFile]宿主程序未提供子应用信息接口。"});
}

TEST_F(OnlineHelpTest, Catalogue_IsReadOncePerManager) {
  auto m = ReadyManager();
  WriteCatalogue("<OnLineHelps/>");
  m->ShowOnlineHelps("", 7);
  ASSERT_EQ(global().platform->CallsOf("ShowOnlineHelps").size(), 1u);
  EXPECT_EQ(global().platform->CallsOf("ShowOnlineHelps")[0].Text(), "ShowOnlineHelps(help://home, 7)");
  auto fresh = vv::Make<TOnlineHelpMgr>();
  EXPECT_EQ(fresh->OnlineHelpList()->GetCount(), 0);
}

// --- the binding -----------------------------------------------------------------------------------

TEST_F(OnlineHelpTest, Binding_AddInsertAndSetWriteTheDocumentItReads) {
  WriteCatalogue("<OnLineHelps><OLHelpList><Item><Key>B</Key></Item></OLHelpList></OnLineHelps>");
  // Uses the binding directly, without a manager, so changes are made to the loaded document
  // itself.
  vv::TXMLOnLineHelpsType root = vv::LoadOnLineHelps(CataloguePath());
  vv::TXMLOLHelpListType help = root.Get_OLHelpList();
  // Starting from B alone, Insert(0) puts A in front and Add puts C at the end. B therefore moves
  // from index 0 to index 1, which is the index fetched next.
  help.Insert(0).Set_Key("A");
  help.Add().Set_Key("C");
  vv::TXMLItemType item = help.Get_Item(1);
  // The item is a handle on the document's element: the second Set_Value replaces the first text
  // instead of adding another element, and fetching the item again at index 1 shows the same
  // change.
  item.Set_Value("x&y<z>");
  item.Set_Value("second");
  item.Set_Remark("r");
  EXPECT_EQ(help.Count(), 3);
  EXPECT_EQ(help.Get_Item(0).Get_Key(), "A");
  EXPECT_EQ(help.Get_Item(1).Get_Key(), "B");
  EXPECT_EQ(help.Get_Item(1).Get_Value(), "second");
  EXPECT_EQ(help.Get_Item(1).Get_Remark(), "r");
  EXPECT_EQ(help.Get_Item(2).Get_Key(), "C");
  // With three items the valid indexes are 0 to 2, so reading at 3 throws. Inserting at 4 would
  // leave a gap after the end and throws too.
  EXPECT_THROW(help.Get_Item(3), vv::Exception);
  EXPECT_THROW(help.Insert(4), vv::Exception);
  // A list the file lacks is made by its first Add.
  vv::TXMLKeyValueListType keyValues = root.Get_KeyValueList();
  // Asking for a missing list gives a usable, empty wrapper. The list is then fetched afresh from
  // root after Add, which shows that the new element was attached to the document and not just
  // held by this wrapper.
  EXPECT_EQ(keyValues.Count(), 0);
  keyValues.Add().Set_Display("d");
  EXPECT_EQ(root.Get_KeyValueList().Count(), 1);
  EXPECT_EQ(root.Get_KeyValueList().Get_Item(0).Get_Display(), "d");
}

// --- entries and lists -------------------------------------------------------------------------------

TEST_F(OnlineHelpTest, HelpItem_PublishesItsFourTextsInOrderAndValueTurnsBarsIntoAmpersands) {
  auto list = vv::Make<vv::TOLHelpList>();
  // The list creates the entry but does not take it in; a caller has to add it, as the count of
  // zero confirms.
  ComPtr<vv::IHelpItem> item = list->NewHelpItem();
  EXPECT_EQ(list->GetCount(), 0) << "a new entry is not added";
  ASSERT_EQ(item->GetPropCount(), 4);
  const char* names[] = {"Display", "Key", "Value", "Remark"};
  // The index order of the properties is part of what the entry publishes, so inserting a property
  // between them would shift the later ones.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(item->GetPropName(i), names[i]);
    EXPECT_EQ(item->GetPropDataType(i), 1) << names[i];
  }
  // Every bar is replaced on its own, so "a|b||c" gives "a&b&&c" with the double kept. A character
  // outside GBK becomes "?", so "x😀|y" ends as "x?&y".
  struct Case {
    const char* name;
    const char* set;
    const char* value;
  } cases[] = {
      {"bars", "a|b||c", "a&b&&c"},
      {"no bar", "plain 文本", "plain 文本"},
      {"a character GBK cannot hold", "x😀|y", "x?&y"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    // The same text is set once through the setter and once through the named property, since both
    // ways must apply the same conversion. The entry is reused, so the last case also shows that
    // an empty text overwrites an earlier value.
    item->SetValue(c.set);
    EXPECT_EQ(item->GetValue(), c.value) << c.name;
    item->SetPropTextByName("Value", c.set);
    EXPECT_EQ(item->GetPropTextByName("Value"), c.value) << c.name << " (as property)";
  }
  // The other setters store the text as it comes.
  item->SetDisplay("d|1");
  item->SetKey("k|1");
  item->SetRemark("r|1");
  EXPECT_EQ(item->GetDisplay(), "d|1");
  EXPECT_EQ(item->GetKey(), "k|1");
  EXPECT_EQ(item->GetRemark(), "r|1");
}

TEST_F(OnlineHelpTest, HelpList_TypedAccessAndTheInheritedStore) {
  auto list = vv::Make<vv::TOLHelpList>();
  ComPtr<vv::IHelpItem> first = list->NewHelpItem();
  ComPtr<vv::IHelpItem> second = list->NewHelpItem();
  first->SetKey("1");
  second->SetKey("2");
  list->Add(first.get());
  EXPECT_EQ(list->GetHelpItem(0)->GetKey(), "1");
  // Reading past the end through the typed getter gives an empty pointer, whereas SetItem at the
  // same index throws. Code walking a list must therefore test the pointer or respect GetCount.
  EXPECT_FALSE(list->GetHelpItem(1));
  // SetItem replaces the entry at an index that is already in use; it does not grow the list, so
  // index 1 is still refused afterwards.
  list->SetItem(0, second.get());
  EXPECT_EQ(list->GetHelpItem(0)->GetKey(), "2");
  EXPECT_THROW(list->SetItem(1, first.get()), vv::Exception);
  ComPtr<vv::IOLHelpList> asInterface = vv::QueryAs<vv::IOLHelpList>(list.get());
  ASSERT_TRUE(asInterface);
  EXPECT_TRUE(vv::QueryAs<vv::IItems>(asInterface.get()));
}

// --- the platform's online help ----------------------------------------------------------------------

TEST_F(OnlineHelpTest, ShowOnlineHelps_FirstEntryOfTheKeyGoesToThePlatformWithTheArgument) {
  struct Case {
    const char* name;
    const char* key;
    const char* shown;  // the platform's call, "" when not asked
  } cases[] = {
      {"empty key: the default entry", "", "ShowOnlineHelps(help://home, 5)"},
      {"known key, bars made ampersands", "93100-02-00-00-00", "ShowOnlineHelps(help://sb?x=1&y=2, 5)"},
      {"unknown key", "93100-09-00-00-00", ""},
      {"letter case counts", "YW01", ""},
  };
  auto m = ReadyManager();
  for (const Case& c : cases) {
    // Both recorders are emptied for each key, because the checks below compare exact counts.
    global().platform->ClearCalls();
    debugger().ClearLines();
    m->ShowOnlineHelps(c.key, 5);
    const auto calls = global().platform->CallsOf("ShowOnlineHelps");
    const std::vector<std::string> traces = debugger().Texts(Debugger::Kind::kTrace);
    // The trace line belongs to the platform call: when the key finds an entry both appear once,
    // with the same target in both, and when it finds none neither appears.
    if (c.shown[0]) {
      ASSERT_EQ(calls.size(), 1u) << c.name;
      EXPECT_EQ(calls[0].Text(), c.shown) << c.name;
      ASSERT_EQ(traces.size(), 1u) << c.name;
      EXPECT_EQ(traces[0], "[打开Tovik]" + calls[0].args[0]) << c.name;
    } else {
      EXPECT_TRUE(calls.empty()) << c.name;
      EXPECT_TRUE(traces.empty()) << c.name;
    }
    // The enter and leave lines must appear whether or not the key was found, so the leave line
    // may not be skipped by an early return.
    EXPECT_EQ(debugger().Texts(Debugger::Kind::kEnter), std::vector<std::string>{"TOnlineHelpMgr.ShowOnlineHelps"});
    EXPECT_EQ(debugger().Texts(Debugger::Kind::kLeave), std::vector<std::string>{"TOnlineHelpMgr.ShowOnlineHelps"});
    EXPECT_TRUE(debugger().Texts(Debugger::Kind::kLog).empty()) << c.name;
  }
}

TEST_F(OnlineHelpTest, ShowOnlineHelps_PlatformRefuses_LogsItsFailure) {
  auto m = ReadyManager();
  // Makes the fake platform answer 0, which the manager must take as a refusal. It is reported
  // through kLog, not through the kLogW used for the failures with an operation prefix.
  global().platform->SetResult("ShowOnlineHelps", 0);
  m->ShowOnlineHelps("", 0);
  EXPECT_EQ(debugger().Texts(Debugger::Kind::kLog),
            std::vector<std::string>{"门户提供的PlatformManager.ShowOnlineHelps异常"});
}

TEST_F(OnlineHelpTest, ShowOnlineHelps_NoPlatform_LogsTheFailureWithTheOperationsName) {
  auto m = ReadyManager();
  // Taken away only after ReadyManager, which itself uses the platform to clear its calls. The
  // operation must turn the missing interface into a log line and return normally.
  global().platform = nullptr;
  m->ShowOnlineHelps("", 0);
  EXPECT_EQ(debugger().Texts(Debugger::Kind::kLogW),
            std::vector<std::string>{"[TOnlineHelpMgr.ShowOnlineHelps]宿主程序未提供平台管理接口。"});
}

TEST_F(OnlineHelpTest, CloseOnlineHelps_TracesOnlyAndAsksThePlatformNothing) {
  auto m = ReadyManager();
  m->CloseOnlineHelps(3);
  EXPECT_EQ(debugger().Texts(Debugger::Kind::kEnter), std::vector<std::string>{"TOnlineHelpMgr.CloseOnlineHelps"});
  EXPECT_EQ(debugger().Texts(Debugger::Kind::kLeave), std::vector<std::string>{"TOnlineHelpMgr.CloseOnlineHelps"});
  // Two lines in total means that the enter and leave lines checked above are the whole output.
  EXPECT_EQ(debugger().Lines().size(), 2u);
  EXPECT_TRUE(global().platform->Calls().empty());
}

// --- the learning centre -----------------------------------------------------------------------------

using Operation = void (TOnlineHelpMgr::*)(const std::string&);

// Every page operation starts the learning centre once, with one argument: the
// parameter string of the agent, sub-application, region, kind and target.
TEST_F(OnlineHelpTest, PageOperations_StartTheLearningCentreWithTheParameterString) {
  // The operations share one signature, so a table of member function pointers can run the same
  // checks on them. "YW01" occurs twice in the catalogue and must give the first target, while
  // "yw01" must reach the third entry.
  struct Case {
    const char* name;
    Operation op;
    const char* key;
    const char* type;
    const char* target;
    const char* trace;  // the operation's trace name, "" for none
  } cases[] = {
      {"business guide, first of its key", &TOnlineHelpMgr::ShowYWZY, "YW01", "content", "/guide/kj?a=1&b=2",
       "TOnlineHelpMgr.ShowYWZY"},
      {"business guide, other letter case", &TOnlineHelpMgr::ShowYWZY, "yw01", "content", "/guide/lower",
       "TOnlineHelpMgr.ShowYWZY"},
      {"frequent questions", &TOnlineHelpMgr::ShowCJWT, "WT01", "content", "/faq/1", "TOnlineHelpMgr.ShowCJWT"},
      {"centre content", &TOnlineHelpMgr::OpenCenterStudy, "KV01", "content", "/center/1&2", ""},
      {"centre video", &TOnlineHelpMgr::OpenCenterStudyVideo, "KV01", "video", "/center/1&2", ""},
  };
  auto m = ReadyManager();
  for (const Case& c : cases) {
    debugger().ClearLines();
    ((*m).*c.op)(c.key);
    // Waits for this case's start and removes its file before the next case runs, so results
    // cannot mix. The exact comparison also proves that there was one argument and no more.
    EXPECT_EQ(StartedArgs(), std::vector<std::string>{PageParams(c.type, c.target)}) << c.name;
    const std::vector<std::string> entered = debugger().Texts(Debugger::Kind::kEnter);
    ASSERT_GE(entered.size(), 1u) << c.name;
    if (c.trace[0]) {
      EXPECT_EQ(entered.front(), c.trace) << c.name;
    }
    EXPECT_EQ(entered.back(), "TOnlineHelpMgr.OpenCorvaneClassroom") << c.name;
    // The two Show operations write their own enter line and then the shared opening routine
    // writes another, giving 2. The two centre operations have no line of their own, giving 1.
    EXPECT_EQ(entered.size(), c.trace[0] ? 2u : 1u) << c.name;
    EXPECT_TRUE(debugger().Texts(Debugger::Kind::kLogW).empty()) << c.name;
  }
  EXPECT_TRUE(global().ui->messages.empty());
}

TEST_F(OnlineHelpTest, PageOperations_KeyWithoutTarget_StartNothing) {
  // The two groups differ when no target is found: the Show operations stay silent, while the
  // centre operations log one message. The video operation logs it under the name OpenCenterStudy
  // too.
  struct Case {
    const char* name;
    Operation op;
    const char* key;
    const char* log;  // "" for nothing logged
  } cases[] = {
      {"business guide, unknown key", &TOnlineHelpMgr::ShowYWZY, "YW99", ""},
      {"business guide, not an entry", &TOnlineHelpMgr::ShowYWZY, "YW02", ""},
      {"frequent questions of a business-guide key", &TOnlineHelpMgr::ShowCJWT, "YW01", ""},
      {"centre, empty Value", &TOnlineHelpMgr::OpenCenterStudy, "KV-EMPTY", "[OpenCenterStudy] sValue 为空"},
      {"centre, no Value", &TOnlineHelpMgr::OpenCenterStudy, "KV-NOVALUE", "[OpenCenterStudy] sValue 为空"},
      {"centre, unknown key", &TOnlineHelpMgr::OpenCenterStudy, "KV99", "[OpenCenterStudy] sValue 为空"},
      {"centre video, empty Value", &TOnlineHelpMgr::OpenCenterStudyVideo, "KV-EMPTY",
       "[OpenCenterStudy] sValue 为空"},
      {"centre video, unknown key", &TOnlineHelpMgr::OpenCenterStudyVideo, "", "[OpenCenterStudy] sValue 为空"},
  };
  auto m = ReadyManager();
  for (const Case& c : cases) {
    debugger().ClearLines();
    global().platform->ClearCalls();
    ((*m).*c.op)(c.key);
    // The portal folder is asked for on the way to starting the program, so its absence from the
    // calls shows at once that the operation stopped earlier, without waiting for a process that
    // should not appear.
    EXPECT_TRUE(global().platform->CallsOf("GetPortalDir").empty()) << c.name;
    EXPECT_EQ(debugger().Texts(Debugger::Kind::kLogW),
              c.log[0] ? std::vector<std::string>{c.log} : std::vector<std::string>{})
        << c.name;
    EXPECT_TRUE(debugger().Texts(Debugger::Kind::kTrace).empty()) << c.name;
  }
  // One check after the loop is enough, because the count of started programs keeps growing and a
  // start in any round would still show.
  EXPECT_FALSE(Started());
  EXPECT_TRUE(global().ui->messages.empty());
}

TEST_F(OnlineHelpTest, LearningCentreMissing_EveryOperationTellsTheUserAndStartsNothing) {
  struct Case {
    const char* name;
    // A std::function is used here in place of Operation because OpenClassroomByFunCode returns a
    // bool and so does not fit that pointer type.
    std::function<void(TOnlineHelpMgr&)> run;
  } cases[] = {
      {"ShowYWZY", [](TOnlineHelpMgr& m) { m.ShowYWZY("YW01"); }},
      {"ShowCJWT", [](TOnlineHelpMgr& m) { m.ShowCJWT("WT01"); }},
      {"OpenCenterStudy", [](TOnlineHelpMgr& m) { m.OpenCenterStudy("KV01"); }},
      {"OpenCenterStudyVideo", [](TOnlineHelpMgr& m) { m.OpenCenterStudyVideo("KV01"); }},
      {"OpenClassroomByFunCode", [](TOnlineHelpMgr& m) { EXPECT_FALSE(m.OpenClassroomByFunCode("aFunCode")); }},
  };
  auto m = ReadyManager();
  // The file must go first, since a folder cannot be created over it. A check that merely asked
  // whether the path exists would accept the folder and go on to start it.
  fs::remove(portal_ + vv::kClassroomProgram);
  fs::create_directory(portal_ + vv::kClassroomProgram);  // a folder of that name is no program
  for (const Case& c : cases) {
    global().ui->ClearCalls();
    debugger().ClearLines();
    c.run(*m);
    EXPECT_EQ(global().ui->Calls(), std::vector<std::string>{"ShowMessageEx(学习中心浏览器组件文件不存在！, 0)"})
        << c.name;
    EXPECT_TRUE(debugger().Texts(Debugger::Kind::kLogW).empty()) << c.name;
  }
  // A missing program gives 0 and a message to the user, in contrast to the -1 for a program that
  // is there but fails to start.
  EXPECT_EQ(m->OpenCorvaneClassroom("2", "", "", "", "content", "/x"), 0);
  EXPECT_FALSE(Started());
}

TEST_F(OnlineHelpTest, LearningCentreThatCannotStart_IsLoggedNotReportedAsStarted) {
  auto m = ReadyManager();
  // The file is present, so the check for a missing program passes and the failure comes from the
  // start itself. With no execute bit at all, the system refuses to run it even for root.
  InstallClassroom(fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(m->OpenCorvaneClassroom("2", kAgent, "ZIZUR", kRegion, "content", "/x"), -1);
  EXPECT_FALSE(m->OpenClassroomByFunCode("aFunCode"));
  const std::vector<std::string> logged = debugger().Texts(Debugger::Kind::kLogW);
  // One line comes from each of the two calls, and each prefix names the operation that was
  // called. The texts are compared by prefix, as more may follow the program's path.
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[0].rfind("[TOnlineHelpMgr.OpenCorvaneClassroom]无法启动程序" + portal_, 0), 0u) << logged[0];
  EXPECT_EQ(logged[1].rfind("[TOnlineHelpMgr.OpenClassroomByFunCode]无法启动程序" + portal_, 0), 0u)
      << logged[1];
  EXPECT_TRUE(global().ui->messages.empty());
}

TEST_F(OnlineHelpTest, LearningCentre_TargetFromTheCatalogueIsOneArgumentNoShellReads) {
  const std::string injected = dir_.File("injected");
  // The Value holds quotes, a space, a semicolon and "$(...)". If a shell read the command line,
  // these would split the argument or run touch; passed directly to the program, they arrive
  // unchanged.
  WriteCatalogue("<OnLineHelps><KeyValueList><Item><Key>K</Key><Value>/a\" \"b; touch " + injected +
                 " $(touch " + injected + ")</Value></Item></KeyValueList></OnLineHelps>");
  InstallClassroom();
  auto m = vv::Make<TOnlineHelpMgr>();
  m->OpenCenterStudy("K");
  EXPECT_EQ(StartedArgs(), std::vector<std::string>{PageParams(
                               "content", "/a\" \"b; touch " + injected + " $(touch " + injected + ")")});
  // Checked after StartedArgs, so the script has already run by then and a file created on the way
  // to starting it would be visible.
  EXPECT_FALSE(fs::exists(injected));
}

TEST_F(OnlineHelpTest, LearningCentre_NoCurrentAgent_StartsWithAnEmptyAgent) {
  auto m = ReadyManager();
  // Without a current agent the "sh=" field stays in the string with nothing after it; the program
  // is still started and the other fields keep their places.
  global().current = nullptr;
  m->ShowCJWT("WT01");
  EXPECT_EQ(StartedArgs(),
            std::vector<std::string>{std::string("act=2;sh=;cp=ZIZUR;area=") + kRegion + ";type=content;qrnInnerURL=/faq/1;"});
}

TEST_F(OnlineHelpTest, LearningCentre_NoPlatform_LogsTheFailureWithTheOperationsName) {
  struct Case {
    const char* name;
    Operation op;
    const char* key;
    const char* log;
  } cases[] = {
      {"ShowYWZY", &TOnlineHelpMgr::ShowYWZY, "YW01", "[TOnlineHelpMgr.ShowYWZY]宿主程序未提供平台管理接口。"},
      {"ShowCJWT", &TOnlineHelpMgr::ShowCJWT, "WT01", "[TOnlineHelpMgr.ShowCJWT]宿主程序未提供平台管理接口。"},
      {"OpenCenterStudy", &TOnlineHelpMgr::OpenCenterStudy, "KV01",
       "[TOnlineHelpMgr.OpenCenterStudy]宿主程序未提供平台管理接口。"},
      {"OpenCenterStudyVideo", &TOnlineHelpMgr::OpenCenterStudyVideo, "KV01",
       "[TOnlineHelpMgr.OpenCenterStudyVideo]宿主程序未提供平台管理接口。"},
  };
  auto m = ReadyManager();
  // Stays null for the whole loop. The expected lines carry the name of the operation the caller
  // used, including OpenCenterStudyVideo, not that of the routine shared beneath it.
  global().platform = nullptr;
  for (const Case& c : cases) {
    debugger().ClearLines();
    ((*m).*c.op)(c.key);
    EXPECT_EQ(debugger().Texts(Debugger::Kind::kLogW), std::vector<std::string>{c.log}) << c.name;
  }
  // The text consists of the mark alone, so the result is false because of the missing platform
  // and not for want of a mark.
  EXPECT_FALSE(m->OpenClassroomByFunCode("FunCode"));
  EXPECT_FALSE(Started());
}

TEST_F(OnlineHelpTest, OpenClassroomByFunCode_AppendsWhatComesBeforeTheFirstMark) {
  // The text before the first "FunCode" is kept and the rest is dropped: "menu=93001;FunCode=1"
  // gives "menu=93001;", and "abcFunCodexyzFunCodeq" gives "abc". A mark at position 0 still
  // counts as found, so the program starts with nothing appended; that must not be confused with
  // no mark.
  struct Case {
    const char* name;
    const char* text;
    bool started;
    const char* appended;
  } cases[] = {
      {"one mark", "menu=93001;FunCode=1", true, "menu=93001;"},
      {"two marks: the first counts", "abcFunCodexyzFunCodeq", true, "abc"},
      {"mark at the start: nothing appended", "FunCode=93", true, ""},
      {"a character GBK cannot hold", "x😀FunCode", true, "x?"},
      {"letter case counts", "abcfuncode", false, ""},
      {"no mark", "abc", false, ""},
      {"empty", "", false, ""},
  };
  auto m = ReadyManager();
  for (const Case& c : cases) {
    global().platform->ClearCalls();
    debugger().ClearLines();
    EXPECT_EQ(m->OpenClassroomByFunCode(c.text), c.started) << c.name;
    if (c.started) {
      // This string differs from PageParams: "cp" comes before "sh", and there is no type or
      // target. For the first case it ends in "area=3100;menu=93001;".
      EXPECT_EQ(StartedArgs(), std::vector<std::string>{std::string("act=2;cp=ZIZUR;sh=") + kAgent +
                                                        ";area=" + kRegion + ";" + c.appended})
          << c.name;
    } else {
      EXPECT_TRUE(global().platform->CallsOf("GetPortalDir").empty()) << c.name;
    }
    // Unlike the other operations, this one writes no enter or leave lines, so the whole record
    // must be empty, not just the log kinds.
    EXPECT_TRUE(debugger().Lines().empty()) << c.name << ": no trace lines";
  }
  EXPECT_FALSE(Started());
}

// --- the service unit ------------------------------------------------------------------------------

TEST_F(OnlineHelpTest, Service_RegisteredUnderItsInterfaceAndMadeByTheFactory) {
  // Written before the factory is used, because the service object loads its catalogue while it is
  // being made.
  WriteCatalogue(kCatalogue);
  vv::RegisterOnlineHelpMgr();
  std::string err;
  const vv::ClassRef* cls = vv::FindServiceClass(vv::IOnlineHelpMgr::kIID.ToString(), err);
  // An ASSERT, since className is read through the pointer next; the lookup's error text is
  // printed if the class was not found.
  ASSERT_NE(cls, nullptr) << err;
  EXPECT_STREQ(cls->className, "TOnlineHelpMgr");
  ComPtr<vv::IInterface> obj;
  ASSERT_TRUE(host().Factory().CreateService("{B6A053DA-C682-4D17-BBC0-621E985E25E6}", vv::IOnlineHelpMgr::kIID, obj));
  ComPtr<vv::IOnlineHelpMgr> m = vv::QueryAs<vv::IOnlineHelpMgr>(obj.get());
  ASSERT_TRUE(m);
  global().platform->ClearCalls();
  m->ShowOnlineHelps("93100-02-00-00-00", 1);
  ASSERT_EQ(global().platform->CallsOf("ShowOnlineHelps").size(), 1u);
  EXPECT_EQ(global().platform->CallsOf("ShowOnlineHelps")[0].args[0], "help://sb?x=1&y=2");
  // Both references to the service are dropped before its class is taken out of the registry, so
  // no object made here outlives the registration. Afterwards the same lookup has to give null.
  obj = nullptr;
  m = nullptr;
  vv::UnRegisterOnlineHelpMgr();
  EXPECT_EQ(vv::FindServiceClass(vv::IOnlineHelpMgr::kIID.ToString(), err), nullptr);
}

}  // namespace
