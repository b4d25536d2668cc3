#include "config/report_fill_mode_impl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "config/report_fill_mode_items.h"
#include "frame/exceptions.h"
#include "frame/service_frame.h"
#include "hostapp/base_funcs.h"
#include "hostapp/database.h"
#include "hostapp/global_access.h"
#include "hostapp/kjywr_info.h"
#include "tests/common/frame_fixture.h"
#include "tests/common/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using vv::ComPtr;
using vv::IRFModeCategoryItem;
using vv::IRFModeCategoryItems;
using vv::IRFModeReportItem;
using vv::IRFModeReportItems;
using vv::IRepFillModeItem;
using vv::IRepFillModeItems;
using vv::TReportFillModeManager;
using vvhost::Debugger;

// SetUp gives this key to the host and WriteConfig enciphers with it; the two have to agree or the
// load cannot decipher the file.
constexpr const char* kFileKey = "installation-file-key";
// The section name ends in the identifier of the current agent, 7 in SetUp. After a switch to
// agent 8 the manager works on RepFillMode_8 instead.
constexpr const char* kSection = "RepFillMode_7";

// The host's reports of the test: identifier, name and item code.
struct HostReport {
  // Key of the host's report table, matched with the CLASS attribute of the file and stored in the
  // EnabledSDXM list.
  const char* id;
  // The name a loaded report shows, whatever CAPTION the file gives it.
  const char* name;
  // Compared with the SDXM column of SBCB when the first load looks for declared people.
  const char* sdxm;
};
constexpr HostReport kWages{"{11111111-0000-4000-8000-000000000001}", "正常工资薪金所得", "0101"};
constexpr HostReport kLabour{"{11111111-0000-4000-8000-000000000002}", "劳务报酬所得", "0102"};
constexpr HostReport kMust{"{11111111-0000-4000-8000-000000000003}", "必报表", "0900"};
constexpr HostReport kInterest{"{11111111-0000-4000-8000-000000000004}", "利息股息红利所得", "0400"};
constexpr HostReport kOther{"{11111111-0000-4000-8000-000000000005}", "其他所得", "0500"};
constexpr HostReport kHostReports[] = {kWages, kLabour, kMust, kInterest, kOther};
// Absent from kHostReports, so a load drops the file's report of this CLASS and a direct manager
// lookup raises.
constexpr const char* kUnknownId = "{11111111-0000-4000-8000-0000000000FF}";

// Fill mode 1 first, then fill mode 2 with a report the host does not know and
// a category without reports.
constexpr const char* kConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<RepFillModeConfig DefalutMode="1" UniqueID="UID-7">
  <RepFillMode MODE="1" CAPTION="简易模式">
    <RepFileDesc>简易</RepFileDesc>
    <RepCategory CODE="JY" CAPTION="简易类">
      <Report CLASS="{11111111-0000-4000-8000-000000000005}" CAPTION="x" ENABLE="TRUE" NbFuncCode="J1" ISMUST="FALSE"/>
    </RepCategory>
  </RepFillMode>
  <RepFillMode MODE="2" CAPTION="完整模式">
    <RepFileDesc>  说明\n第二行\b完  </RepFileDesc>
    <RepCategory CODE="ZH" CAPTION="综合所得">
      <Report CLASS="{11111111-0000-4000-8000-000000000001}" CAPTION="文件里的名字" ENABLE="true" NbFuncCode="F-A" ISMUST="FALSE"/>
      <Report CLASS="{11111111-0000-4000-8000-000000000002}" CAPTION="" ENABLE="FALSE" NbFuncCode="F-B" ISMUST="FALSE"/>
      <Report CLASS="{11111111-0000-4000-8000-000000000003}" CAPTION="" ENABLE="FALSE" NbFuncCode="F-M" ISMUST="TRUE"/>
    </RepCategory>
    <RepCategory CODE="FL" CAPTION="分类所得">
      <Report CLASS="{11111111-0000-4000-8000-000000000004}" CAPTION="" ENABLE="TRUE" NbFuncCode="F-C" ISMUST="FALSE"/>
      <Report CLASS="{11111111-0000-4000-8000-0000000000FF}" CAPTION="" ENABLE="TRUE" NbFuncCode="F-X" ISMUST="FALSE"/>
    </RepCategory>
    <RepCategory CODE="KONG" CAPTION="空类别"/>
  </RepFillMode>
</RepFillModeConfig>
)";

// A host on a temporary home with a real database, the host's reports, a region,
// the current agent 7 and its enciphered configuration file.
class ReportFillModeTest : public vvtest::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    global().subAppInfo->SetHome(dir_.Path().string());
    // The deciphered copy is written below this directory, which lets TempDirEmpty notice one that
    // was left behind.
    global().baseFuncs->tempDir = dir_.File("Temp");
    global().fileKey = kFileKey;
    std::string error;
    db_ = vvhost::Database::Open(dir_.File("data.db"), error);
    ASSERT_TRUE(db_) << error;
    global().db = db_;
    // Region 310101 and agent option 1 form the baseline in which no host rule leaves a report
    // out. LeftOut restores the same values before each of its cases.
    global().platform->SetRegion("310101");
    agent_ = global().kjywrManager->AddCompany(7, "91310000A007", "测试扣缴单位");
    Agent().SetAgentOption(1);
    global().current = agent_;
    for (const HostReport& r : kHostReports) {
      ComPtr<vvhost::TaxItemManager> m = global().NewTaxItemManager("SB0603", r.sdxm);
      m->name = r.name;
      global().reports->byId[r.id] = m;
    }
    // Has to follow SetHome, because WriteConfig asks subAppInfo for the data directory. No
    // manager is created here, so a test can still change the host before the first load.
    WriteConfig(kConfig);
  }

  // Public, so that the cases of a table can set the host up through them.
 public:
  vvhost::GlobalAccess& global() { return host().Global(); }
  // Refers to the agent made in SetUp, even after a test has switched global().current to another
  // one.
  vvhost::TKjywrInfo& Agent() { return static_cast<vvhost::TKjywrInfo&>(*agent_); }
  ComPtr<vv::ITaxItemManager> Host(const HostReport& r) { return global().reports->byId[r.id]; }

  // The configuration enciphered with the installation's key where the host keeps it.
  void WriteConfig(const std::string& xml) {
    const std::string plain = dir_.File("plain.xml");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before EncryptFile reads it.
    std::ofstream(plain, std::ios::binary) << xml;
    std::string error;
    ASSERT_TRUE(vvhost::EncryptFile(plain, global().subAppInfo->GetDataDir() + vv::kRepFillModeFile, kFileKey, error))
        << error;
    fs::remove(plain);
  }
  std::string Setting(const std::string& ident, const std::string& section = kSection) {
    return global().userConfig->ReadString(section, ident, "<none>");
  }
  void SetSetting(const std::string& ident, const std::string& value) {
    global().userConfig->WriteString(kSection, ident, value);
  }
  // A declaration of the agent for month with an SBCB row of sdxm holding rs people.
  void Declared(const std::string& month, const std::string& sdxm, int rs) {
    // A declaration has two halves: the host's record that the month was stored, and the SBCB row
    // with the number of people. The row is tied to agent 7, so it means nothing for another
    // current agent.
    global().sbInfo->AddStored(month, "SB0603");
    auto cmd = db_->NewCommand(nullptr);
    ASSERT_TRUE(cmd->ExecSQL("INSERT INTO SBCB (KJYWRID, SDYF, BBLB, SDXM, RS) VALUES (7, '" + month +
                             "', 'SB0603', '" + sdxm + "', " + std::to_string(rs) + ")"))
        << cmd->GetLastError();
  }

 protected:
  // Construction already performs the load, so settings, declarations and host rules must be in
  // place before this call. Later changes need a Reload or a second manager to show.
  ComPtr<TReportFillModeManager> NewManager() { return vv::Make<TReportFillModeManager>(); }
  static ComPtr<IRFModeCategoryItems> Categories(TReportFillModeManager& m) {
    ComPtr<IRFModeCategoryItems> c;
    m.GetCategories(c);
    return c;
  }
  // The current fill mode's reports as "code=enabled" in list order, categories one after another.
  static std::vector<std::string> Reports(TReportFillModeManager& m) {
    std::vector<std::string> out;
    ComPtr<IRFModeCategoryItems> categories = Categories(m);
    // A failed load leaves no categories, which comes out here as an empty vector. Otherwise each
    // entry joins the report's name and its state, for example "必报表=1".
    if (!categories) return out;
    for (int i = 0; i < categories->GetCount(); ++i) {
      ComPtr<IRFModeReportItems> reports = categories->Get(i)->GetReports();
      for (int j = 0; j < reports->GetCount(); ++j)
        out.push_back(reports->Get(j)->GetName() + "=" + (reports->Get(j)->GetEnable() ? "1" : "0"));
    }
    return out;
  }
  // Returns null both when the load failed and when the report was left out. A test that expects a
  // missing report therefore needs a second check that the load itself worked.
  static ComPtr<IRFModeReportItem> Report(TReportFillModeManager& m, const HostReport& r) {
    ComPtr<IRFModeCategoryItems> categories = Categories(m);
    for (int i = 0; categories && i < categories->GetCount(); ++i) {
      ComPtr<IRFModeReportItems> reports = categories->Get(i)->GetReports();
      if (int at = reports->IndexOfCode(r.id); at >= 0) return reports->Get(at);
    }
    return nullptr;
  }
  // Puts the kLog lines before the kLogW lines, so the order between the two kinds is not the
  // order in time. The first entry is the earliest kLog line whenever there is one.
  std::vector<std::string> Logged() {
    std::vector<std::string> out = debugger().Texts(Debugger::Kind::kLog);
    for (const std::string& w : debugger().Texts(Debugger::Kind::kLogW)) out.push_back(w);
    return out;
  }
  // A directory that was never created counts as empty, since a load may be refused before
  // anything is deciphered.
  bool TempDirEmpty() { return !fs::exists(dir_.File("Temp")) || fs::is_empty(dir_.File("Temp")); }

  vvtest::TempDir dir_;
  ComPtr<vvhost::Database> db_;
  ComPtr<vv::IKjywrInfo> agent_;
};

// Builds the stored form of the list, identifiers joined by "|" with none at the ends. Callers
// name the reports in ascending order of identifier, because the stored list is sorted and the
// comparison is of plain text.
std::string Listed(std::initializer_list<HostReport> reports) {
  std::string text;
  for (const HostReport& r : reports) text += (text.empty() ? "" : "|") + std::string(r.id);
  return text;
}

// --- loading ----------------------------------------------------------------------------------

TEST_F(ReportFillModeTest, FirstLoad_NoSettings_ListsTheFileEnabledReportsOfModeTwoAndMarksInited) {
  // With nothing stored, the file decides. Wages has ENABLE "true" and interest "TRUE", and both
  // count as on; labour is "FALSE" and stays off. The file's DefalutMode of 1 does not matter, as
  // the manager starts in mode 2.
  ComPtr<TReportFillModeManager> m = NewManager();
  EXPECT_EQ(m->GetMode(), 2);
  EXPECT_EQ(m->GetUniqueID(), "UID-7");
  // The unknown report is left out, the names come from the host, the mandatory one is on.
  EXPECT_EQ(Reports(*m), (std::vector<std::string>{"正常工资薪金所得=1", "劳务报酬所得=0", "必报表=1",
                                                   "利息股息红利所得=1"}));
  // The mandatory report is on but not in the list: its state comes from ISMUST, so the list holds
  // just wages and interest.
  EXPECT_EQ(Setting("EnabledSDXM"), Listed({kWages, kInterest}));
  EXPECT_EQ(Setting("SDXMInited"), "1");
  ComPtr<IRFModeCategoryItems> categories = Categories(*m);
  ASSERT_EQ(categories->GetCount(), 3);
  EXPECT_EQ(categories->Get(2)->GetCode(), "KONG");
  // A category is enabled through its reports, and this one has none.
  EXPECT_FALSE(categories->Get(2)->GetEnable());

  ComPtr<IRepFillModeItems> modes;
  m->GetItems(modes);
  ASSERT_EQ(modes->GetCount(), 2);
  EXPECT_EQ(modes->Get(0)->GetCaption(), "简易模式");
  // The load trims the outer blanks, turns the two characters \n into a line break and \b into a
  // space.
  EXPECT_EQ(modes->Get(1)->GetRepFileDesc(), "说明\r\n第二行 完");
  ComPtr<IRFModeReportItem> wages = Report(*m, kWages);
  EXPECT_EQ(wages->GetNbFuncCode(), "F-A");
  // The very object the host registered is handed out, not a copy.
  EXPECT_EQ(wages->GetTaxItemManager().get(), Host(kWages).get());
  EXPECT_TRUE(TempDirEmpty()) << "the deciphered copy is removed";
}

TEST_F(ReportFillModeTest, SecondLoad_AfterTheUserSwitchedAReportOff_ItStaysOff) {
  // This manager is dropped at once; it is here for its load, which seeds the stored list. Both
  // managers below then start from that list and not from the file's ENABLE values.
  NewManager()->GetObject();
  ComPtr<TReportFillModeManager> first = NewManager();
  Report(*first, kWages)->SetEnable(false);
  EXPECT_EQ(Setting("EnabledSDXM"), Listed({kInterest}));

  ComPtr<TReportFillModeManager> second = NewManager();
  EXPECT_FALSE(Report(*second, kWages)->GetEnable());
  EXPECT_TRUE(Report(*second, kInterest)->GetEnable());
  EXPECT_EQ(Setting("EnabledSDXM"), Listed({kInterest}));
  // Reports of other modes keep what the file says.
  ComPtr<IRepFillModeItems> modes;
  second->GetItems(modes);
  EXPECT_TRUE(modes->Get(0)->GetCategories()->Get(0)->GetReports()->Get(0)->GetEnable());
}

TEST_F(ReportFillModeTest, Seeding_ReportWithPeopleInSBCB_EnabledOnTheFirstLoadOnly) {
  // Labour is off in the file and comes on through its 3 people. Interest has a row with 0 people
  // and owes its place to the file's ENABLE instead.
  Declared("202402", kLabour.sdxm, 3);
  Declared("202401", kInterest.sdxm, 0);
  ComPtr<TReportFillModeManager> m = NewManager();
  EXPECT_TRUE(Report(*m, kLabour)->GetEnable());
  EXPECT_EQ(Setting("EnabledSDXM"), Listed({kWages, kLabour, kInterest}));

  // Once seeded, the rows are no longer looked at: a report the user switches off stays off.
  Report(*m, kLabour)->SetEnable(false);
  // The SBCB row with 3 people is still there, so a load that seeded again would turn labour back
  // on and undo the user's choice.
  ComPtr<TReportFillModeManager> again = NewManager();
  EXPECT_FALSE(Report(*again, kLabour)->GetEnable());
}

TEST_F(ReportFillModeTest, Seeding_OnlyRowsWithPeopleCount) {
  Declared("202402", kLabour.sdxm, 0);
  ComPtr<TReportFillModeManager> m = NewManager();
  EXPECT_FALSE(Report(*m, kLabour)->GetEnable());
  EXPECT_EQ(Setting("EnabledSDXM"), Listed({kWages, kInterest}));
}

TEST_F(ReportFillModeTest, MandatoryReport_EnabledWhateverTheListSaysAndNeverListedByTheLoad) {
  // A stored list takes the place of the file's flags: wages is "true" in the file but missing
  // here, so it comes out off, while labour is "FALSE" in the file and comes out on.
  SetSetting("EnabledSDXM", Listed({kLabour}));
  ComPtr<TReportFillModeManager> m = NewManager();
  EXPECT_TRUE(Report(*m, kMust)->GetEnable());
  EXPECT_TRUE(Report(*m, kLabour)->GetEnable());
  EXPECT_FALSE(Report(*m, kWages)->GetEnable());
  EXPECT_EQ(Setting("EnabledSDXM"), Listed({kLabour}));
}

TEST_F(ReportFillModeTest, EnabledList_MembershipIgnoresLetterCase) {
  std::string lower = kInterest.id;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  SetSetting("EnabledSDXM", lower);
  ComPtr<TReportFillModeManager> m = NewManager();
  EXPECT_TRUE(Report(*m, kInterest)->GetEnable());
}

TEST_F(ReportFillModeTest, LeftOut_TheHostsRulesDecideWhetherAReportIsOffered) {
  struct Case {
    const char* name;
    std::function<void(ReportFillModeTest&)> setup;
    bool offered;
  } cases[] = {
      {"agent option 0 leaves the agent-option report out",
       [](ReportFillModeTest& t) {
         t.Agent().SetAgentOption(0);
         t.global().reports->agentOption = t.Host(kInterest);
       },
       false},
      {"agent option 1 keeps it",
       [](ReportFillModeTest& t) { t.global().reports->agentOption = t.Host(kInterest); }, true},
      {"a region of 32 leaves the regional report out",
       [](ReportFillModeTest& t) {
         // Compare the case below, which keeps the baseline region 310101 and so keeps the report
         // in the same slot.
         t.global().platform->SetRegion("320100");
         t.global().reports->regional = t.Host(kInterest);
       },
       false},
      {"a region of 31 keeps it", [](ReportFillModeTest& t) { t.global().reports->regional = t.Host(kInterest); },
       true},
      {"the report switch off leaves the switched report out",
       [](ReportFillModeTest& t) { t.global().reports->switched = t.Host(kInterest); }, false},
      {"the report switch on keeps it",
       [](ReportFillModeTest& t) {
         t.global().sysConfig->Set("SwitchTaxItemReport", true);
         t.global().reports->switched = t.Host(kInterest);
       },
       true},
      {"the menu switch off leaves the menu-switched report out",
       [](ReportFillModeTest& t) { t.global().reports->menuSwitched = t.Host(kInterest); }, false},
      {"the menu switch on keeps it",
       [](ReportFillModeTest& t) {
         t.global().sysConfig->Set("SwitchMenu101_02_01_17", true);
         t.global().reports->menuSwitched = t.Host(kInterest);
       },
       true},
      {"a manager of the same name counts as the same",
       [](ReportFillModeTest& t) {
         // The twin is another object with another item code, 9999, and shares just the name with
         // the listed report. With the report switch off it still leaves interest out, so the
         // comparison cannot rest on object identity alone.
         ComPtr<vvhost::TaxItemManager> twin = t.global().NewTaxItemManager("SB0603", "9999");
         twin->name = kInterest.name;
         t.global().reports->switched = twin;
       },
       false},
      {"slots the host leaves empty leave nothing out", [](ReportFillModeTest&) {}, true},
  };
  for (const Case& c : cases) {
    // Slots, region, switches and agent option all go back to the baseline, so one case cannot
    // decide the next. The stored list is not cleared, which does no harm because the checks ask
    // whether a report is present, not whether it is on.
    global().reports->agentOption = global().reports->regional = nullptr;
    global().reports->switched = global().reports->menuSwitched = nullptr;
    global().platform->SetRegion("310101");
    global().sysConfig->Set("SwitchTaxItemReport", false);
    global().sysConfig->Set("SwitchMenu101_02_01_17", false);
    Agent().SetAgentOption(1);
    c.setup(*this);
    ComPtr<TReportFillModeManager> m = NewManager();
    EXPECT_EQ(Report(*m, kInterest) != nullptr, c.offered) << c.name;
    // Wages acts as the control. Report also returns null after a failed load, and without this
    // line such a failure would pass for a report left out as expected.
    EXPECT_TRUE(Report(*m, kWages)) << c.name;
  }
}

TEST_F(ReportFillModeTest, SeveralFillModesOfModeTwo_TheFirstIsCurrent) {
  WriteConfig(R"(<RepFillModeConfig DefalutMode="2" UniqueID="U">
    <RepFillMode MODE="2" CAPTION="第一"><RepCategory CODE="A" CAPTION="甲"/></RepFillMode>
    <RepFillMode MODE="2" CAPTION="第二"/></RepFillModeConfig>)");
  ComPtr<TReportFillModeManager> m = NewManager();
  ASSERT_TRUE(Categories(*m));
  // The second fill mode has no categories, so a count of 1 shows that the first was taken. The
  // lookup of "a" finds CODE "A" because category codes ignore letter case.
  EXPECT_EQ(Categories(*m)->GetCount(), 1);
  std::string name;
  m->GetNameByCode("a", name);
  EXPECT_EQ(name, "甲");
}

// --- failures ----------------------------------------------------------------------------------

TEST_F(ReportFillModeTest, FailedLoads_LoggedAndLeaveNoCurrentFillMode) {
  // Each case breaks one thing in an otherwise good host. A null logged text means that just the
  // prefix of the message is checked, where the rest comes from the failing conversion or parser.
  struct Case {
    const char* name;
    std::function<void(ReportFillModeTest&)> setup;
    const char* logged;
  } cases[] = {
      {"a file that cannot be deciphered",
       [](ReportFillModeTest& t) { t.global().baseFuncs->decryptFails = true; },
       "[TReportFillModeManager.LoadItemFromXML]系统异常，解密失败！"},
      {"a missing file", [](ReportFillModeTest& t) { fs::remove(t.global().subAppInfo->GetDataDir() + "RepFillMode.dat"); },
       "[TReportFillModeManager.LoadItemFromXML]系统异常，解密失败！"},
      {"a host without a file key, refused before anything is deciphered",
       [](ReportFillModeTest& t) { t.global().fileKey.clear(); },
       "[TReportFillModeManager.LoadItemFromXML]宿主程序未提供文件密钥。"},
      {"no fill mode of mode 2",
       [](ReportFillModeTest& t) { t.WriteConfig(R"(<RepFillModeConfig DefalutMode="1"><RepFillMode MODE="1"/></RepFillModeConfig>)"); },
       "[TReportFillModeManager.LoadItemFromXML]填写模式[2]不存在！"},
      {"a CLASS that is no GUID fails the whole load",
       [](ReportFillModeTest& t) {
         // The first report is valid and the second is not. The good one does not survive on its
         // own: the error ends the load and no current fill mode remains.
         t.WriteConfig(R"(<RepFillModeConfig DefalutMode="2"><RepFillMode MODE="2"><RepCategory>
           <Report CLASS="{11111111-0000-4000-8000-000000000001}" ENABLE="TRUE"/><Report CLASS="wages" ENABLE="TRUE"/>
           </RepCategory></RepFillMode></RepFillModeConfig>)");
       },
       "[TReportFillModeManager.LoadItemFromXML]'wages' is not a valid GUID value"},
      {"a MODE that is no integer",
       [](ReportFillModeTest& t) { t.WriteConfig(R"(<RepFillModeConfig><RepFillMode MODE="二"/></RepFillModeConfig>)"); },
       nullptr},
      {"plain text where XML is expected", [](ReportFillModeTest& t) { t.WriteConfig("not xml"); }, nullptr},
  };
  const std::string fileKey = global().fileKey;
  for (const Case& c : cases) {
    // Also brings back the file that the missing-file case removed. It enciphers with the constant
    // kFileKey, so it works even while the host's key is still cleared from the case before.
    WriteConfig(kConfig);
    global().baseFuncs->decryptFails = false;
    global().fileKey = fileKey;
    c.setup(*this);
    debugger().ClearLines();
    ComPtr<TReportFillModeManager> m = NewManager();
    EXPECT_FALSE(Categories(*m)) << c.name;
    // A value set beforehand shows that the lookup clears its output when it finds nothing,
    // instead of leaving the caller's old text.
    std::string name = "stale";
    m->GetNameByCode("ZH", name);
    EXPECT_EQ(name, "") << c.name;
    const std::vector<std::string> logged = Logged();
    ASSERT_FALSE(logged.empty()) << c.name;
    if (c.logged) EXPECT_EQ(logged[0], c.logged) << c.name;
    else EXPECT_EQ(logged[0].rfind("[TReportFillModeManager.LoadItemFromXML]", 0), 0u) << c.name << ": " << logged[0];
    // A failed load must not set the mark, or the next good load would take the agent as seeded
    // and skip the declared reports.
    EXPECT_EQ(Setting("SDXMInited"), "<none>") << c.name;
    EXPECT_TRUE(TempDirEmpty()) << c.name << ": the deciphered copy is removed";
  }
}

TEST_F(ReportFillModeTest, NoCurrentAgent_LoggedNothingWritten) {
  global().current = nullptr;
  ComPtr<TReportFillModeManager> m = NewManager();
  EXPECT_FALSE(Categories(*m));
  // The mode is 2 even though nothing was loaded, so GetMode cannot tell whether a fill mode is
  // present. Callers have to look at the categories for that.
  EXPECT_EQ(m->GetMode(), 2);
  const std::vector<std::string> logged = Logged();
  ASSERT_FALSE(logged.empty());
  EXPECT_EQ(logged[0], "[TReportFillModeManager.Create]没有当前扣缴义务人。");
}

TEST_F(ReportFillModeTest, FailedSbcbQuery_LoggedAndTheReportStaysOff) {
  auto cmd = db_->NewCommand(nullptr);
  ASSERT_TRUE(cmd->ExecSQL("DROP TABLE SBCB"));
  global().sbInfo->AddStored("202402", "SB0603");
  ComPtr<TReportFillModeManager> m = NewManager();
  EXPECT_FALSE(Report(*m, kLabour)->GetEnable());
  EXPECT_TRUE(Categories(*m));
  const std::vector<std::string> logged = Logged();
  EXPECT_NE(std::find(logged.begin(), logged.end(), std::string("执行数据库操作失败，请联系服务商。")), logged.end());
}

TEST_F(ReportFillModeTest, SeedingQuery_MonthAndItemCodeAreQuotedValues) {
  // The item code carries a quote and a condition that is true for any row. Pasted into the SQL as
  // it stands, it would match the row of 0101 with 5 people and switch labour on; as a quoted
  // value it matches nothing.
  ComPtr<vvhost::TaxItemManager> m = global().NewTaxItemManager("SB0603", "0102' OR '1'='1");
  m->name = kLabour.name;
  global().reports->byId[kLabour.id] = m;
  Declared("202402", "0101", 5);
  EXPECT_FALSE(Report(*NewManager(), kLabour)->GetEnable());
}

// --- the fill mode in use ---------------------------------------------------------------------------

TEST_F(ReportFillModeTest, SetFillMode_ModeTwoStaysCurrentModeRecordedUntilReload) {
  ComPtr<TReportFillModeManager> m = NewManager();
  ComPtr<IRFModeCategoryItems> before = Categories(*m);
  // Setting mode 1 changes the reported mode and the MODE setting, but the categories stay the
  // same object, those of mode 2. Reload then returns to 2 and writes that over the recorded 1.
  m->SetFillMode(1);
  EXPECT_EQ(m->GetMode(), 1);
  EXPECT_EQ(Setting("MODE"), "1");
  EXPECT_EQ(Categories(*m).get(), before.get());
  m->Reload();
  EXPECT_EQ(m->GetMode(), 2);
  EXPECT_EQ(Setting("MODE"), "2");
}

TEST_F(ReportFillModeTest, SetFillMode_WithoutModeTwo_LoggedNothingChanged) {
  WriteConfig(R"(<RepFillModeConfig DefalutMode="1"><RepFillMode MODE="1"/></RepFillModeConfig>)");
  ComPtr<TReportFillModeManager> m = NewManager();
  // Drops the line logged by the failed load in the constructor, so that the comparison below sees
  // SetFillMode's own message alone.
  debugger().ClearLines();
  m->SetFillMode(1);
  EXPECT_EQ(m->GetMode(), 2);
  EXPECT_EQ(Setting("MODE"), "<none>");
  EXPECT_EQ(Logged(), (std::vector<std::string>{"[TReportFillModeManager.SetFillMode]填写模式[2]不存在！"}));
}

TEST_F(ReportFillModeTest, Reload_AfterACompanySwitch_BuildsForTheNewAgent) {
  ComPtr<TReportFillModeManager> m = NewManager();
  global().current = global().kjywrManager->AddCompany(8, "91310000A008", "第二单位");
  // Agent 8 has its own list with just labour in it. Wages, on for agent 7 by the file, must
  // therefore be off after the reload.
  global().userConfig->WriteString("RepFillMode_8", "EnabledSDXM", Listed({kLabour}));
  m->Reload();
  EXPECT_EQ(m->Section(), "RepFillMode_8");
  EXPECT_TRUE(Report(*m, kLabour)->GetEnable());
  EXPECT_FALSE(Report(*m, kWages)->GetEnable());
  // A failed reload shows nothing of the agent before.
  global().baseFuncs->decryptFails = true;
  m->Reload();
  EXPECT_FALSE(Categories(*m));
}

TEST_F(ReportFillModeTest, Service_CreatedByTheHostUnderItsName) {
  // The class has to be registered before it can be found by its identifier or created through the
  // factory.
  vv::RegisterReportFillModeManager();
  std::string err;
  const vv::ClassRef* cls = vv::FindServiceClass("{5F10B84F-FC93-4507-808B-EE152B65CB87}", err);
  ASSERT_NE(cls, nullptr) << err;
  EXPECT_STREQ(cls->className, "TReportFillModeManager");
  ComPtr<vv::IInterface> obj;
  ASSERT_TRUE(host().Factory().CreateService("{5F10B84F-FC93-4507-808B-EE152B65CB87}",
                                             vv::IReportFillModeManager::kIID, obj));
  ComPtr<vv::IReportFillModeManager> m = vv::QueryAs<vv::IReportFillModeManager>(obj.get());
  ASSERT_TRUE(m);
  EXPECT_EQ(m->GetUniqueID(), "UID-7");
  ComPtr<IRFModeCategoryItems> fresh;
  m->NewCategoryItems(fresh);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->GetCount(), 0);
  // Both references go before the class is unregistered, so the test holds no instance of it at
  // that point.
  obj = nullptr;
  m = nullptr;
  vv::UnRegisterReportFillModeManager();
}

// --- reports, categories, fill modes and their lists -----------------------------------------------

TEST_F(ReportFillModeTest, SetEnable_RecordsAtOnceSortedWithoutDuplicates) {
  // Starts from an unsorted list with wages twice. Adding labour rewrites it as wages, labour,
  // interest, each once; switching labour off again takes out that one entry and keeps the order.
  SetSetting("EnabledSDXM", std::string(kInterest.id) + "|" + kWages.id + "|" + kWages.id);
  // The report belongs to no manager or list. SetEnable finds the current agent's section by
  // itself, so a lone report still changes the stored settings.
  ComPtr<IRFModeReportItem> r = vv::Make<vv::TRFModeReportItem>();
  r->SetCode(kLabour.id);
  r->SetEnable(true);
  EXPECT_EQ(Setting("EnabledSDXM"), Listed({kWages, kLabour, kInterest}));
  r->SetEnable(false);
  EXPECT_EQ(Setting("EnabledSDXM"), Listed({kWages, kInterest}));
}

TEST_F(ReportFillModeTest, SetEnable_SortsWithLetterCaseIgnoredAndFoldsCodesDifferingOnlyInCase) {
  // Codes alike to the last letters; the labour report's code ends in a digit.
  const std::string ab = "{11111111-0000-4000-8000-0000000000AB}";
  const std::string lowerAb = "{11111111-0000-4000-8000-0000000000ab}";
  const std::string ac = "{11111111-0000-4000-8000-0000000000AC}";
  const std::string lowerA = "{11111111-0000-4000-8000-00000000000a}";
  const std::string upperB = "{11111111-0000-4000-8000-00000000000B}";
  struct Case {
    const char* name;
    std::string stored;
    std::string expected;
  } cases[] = {
      {"a lower-case letter sorts as its upper case", upperB + "|" + lowerA,
       std::string(kLabour.id) + "|" + lowerA + "|" + upperB},
      {"codes differing only in letter case fold into the first", ab + "|" + ac + "|" + lowerAb,
       std::string(kLabour.id) + "|" + ab + "|" + ac},
  };
  for (const Case& c : cases) {
    SetSetting("EnabledSDXM", c.stored);
    ComPtr<IRFModeReportItem> r = vv::Make<vv::TRFModeReportItem>();
    r->SetCode(kLabour.id);
    r->SetEnable(true);
    EXPECT_EQ(Setting("EnabledSDXM"), c.expected) << c.name;
  }
}

TEST_F(ReportFillModeTest, SetEnable_UnchangedOrUpdating_WritesNothing) {
  // A text that is no identifier makes any rewrite of the list visible.
  SetSetting("EnabledSDXM", "as-it-was");
  ComPtr<IRFModeReportItem> r = vv::Make<vv::TRFModeReportItem>();
  r->SetCode(kLabour.id);
  // A new report is already off, so this is no change and must not reach the settings.
  r->SetEnable(false);
  r->BeginUpdate();
  r->BeginUpdate();
  // Between BeginUpdate and EndUpdate the report's own state changes but the list does not. This
  // is how a report can be filled in without recording what was merely loaded or copied.
  r->SetEnable(true);
  EXPECT_TRUE(r->GetEnable());
  r->SetEnable(true);
  EXPECT_EQ(Setting("EnabledSDXM"), "as-it-was");
  r->EndUpdate();  // one ends both
  r->SetEnable(false);
  EXPECT_EQ(Setting("EnabledSDXM"), "as-it-was");
  EXPECT_FALSE(r->GetEnable());
}

TEST_F(ReportFillModeTest, SetEnable_WithoutAgent_LoggedAndEnableKept) {
  global().current = nullptr;
  ComPtr<IRFModeReportItem> r = vv::Make<vv::TRFModeReportItem>();
  // With no agent there is no section to record in. The state then stays off instead of running
  // ahead of the settings, and the caller learns of it through the log, not an exception.
  r->SetEnable(true);
  EXPECT_FALSE(r->GetEnable());
  EXPECT_EQ(Logged(), (std::vector<std::string>{"[TRFModeReportItem.SetEnable]没有当前扣缴义务人。"}));
}

TEST_F(ReportFillModeTest, GetTaxItemManager_UnknownCodeRaisesAndKeepsTrying) {
  ComPtr<IRFModeReportItem> r = vv::Make<vv::TRFModeReportItem>();
  r->SetName("未知报表");
  r->SetCode(kUnknownId);
  try {
    r->GetTaxItemManager();
    ADD_FAILURE() << "no exception";
  } catch (const vv::Exception& e) {
    EXPECT_STREQ(e.what(), "未找到[未知报表]相关的税项管理对象！");
  }
  // The same report object succeeds once the host knows the identifier, so an earlier failure is
  // not remembered.
  global().reports->byId[kUnknownId] = Host(kOther);
  EXPECT_EQ(r->GetTaxItemManager().get(), Host(kOther).get());
  r->SetCode("not a guid");
  // Clears the manager found above, so the next call has to look up the new code. Text that is no
  // GUID raises a conversion error, not the message about an unknown report.
  r->SetTaxItemManager(nullptr);
  EXPECT_THROW(r->GetTaxItemManager(), vv::EConvertError);
}

TEST_F(ReportFillModeTest, Category_EnableAndDeepAssign) {
  ComPtr<IRFModeCategoryItem> source = vv::Make<vv::TRFModeCategoryItem>();
  EXPECT_FALSE(source->GetEnable());
  source->SetName("综合");
  source->SetCode("ZH");
  ComPtr<IRFModeReportItem> r;
  source->GetReports()->Add(r);
  // Keeps the source from writing to the stored list, so that what is found there later can come
  // from the copy alone.
  r->BeginUpdate();
  r->SetCode(kWages.id);
  r->SetName(kWages.name);
  r->SetEnable(true);
  r->SetTaxItemManager(Host(kWages).get());
  EXPECT_TRUE(source->GetEnable());

  ComPtr<IRFModeCategoryItems> from = vv::Make<vv::TRFModeCategoryItems>();
  from->AddItem(source.get());
  ComPtr<IRFModeCategoryItems> to = vv::Make<vv::TRFModeCategoryItems>();
  ComPtr<IRFModeCategoryItem> old;
  // An entry already in the target: the count of 1 after Assign shows that old entries are
  // replaced, not added to.
  to->Add(old);
  to->Assign(from.get(), true);
  ASSERT_EQ(to->GetCount(), 1);
  ComPtr<IRFModeCategoryItem> copy = to->Get(0);
  EXPECT_NE(copy.get(), source.get());
  EXPECT_EQ(copy->GetName(), "综合");
  ComPtr<IRFModeReportItem> copied = copy->GetReports()->Get(0);
  ASSERT_TRUE(copied);
  // The reports are copied as well, each into a new object, while the tax item manager is shared:
  // both reports point at the host's one.
  EXPECT_NE(copied.get(), r.get());
  EXPECT_TRUE(copied->GetEnable());
  EXPECT_EQ(copied->GetTaxItemManager().get(), Host(kWages).get());
  // The copy was not updating: its switch was recorded.
  EXPECT_EQ(Setting("EnabledSDXM"), Listed({kWages}));
  EXPECT_EQ(copy->GetPropTextByName("Enable"), "1");
}

TEST_F(ReportFillModeTest, HostMadeLists_MissingEntries_AreSkippedByCopiesAndLookups) {
  // A category list as the host may hand it over: a missing category, and a
  // category whose report list holds a missing report before a real one.
  ComPtr<IRFModeCategoryItem> category = vv::Make<vv::TRFModeCategoryItem>();
  category->SetName("综合");
  category->SetCode("ZH");
  // Lists accept a null entry and count it as an element, so code that walks them has to check
  // each one before use.
  category->GetReports()->AddItem(nullptr);
  ComPtr<IRFModeReportItem> r;
  category->GetReports()->Add(r);
  r->BeginUpdate();
  r->SetCode(kWages.id);
  r->SetName(kWages.name);
  r->SetNbFuncCode("F-W");
  r->SetTaxItemManager(Host(kWages).get());
  ComPtr<IRFModeCategoryItems> from = vv::Make<vv::TRFModeCategoryItems>();
  from->AddItem(nullptr);
  from->AddItem(category.get());

  ComPtr<IRFModeCategoryItems> to = vv::Make<vv::TRFModeCategoryItems>();
  to->Assign(from.get(), true);
  ASSERT_EQ(to->GetCount(), 1) << "no blank category for the missing one";
  EXPECT_EQ(to->Get(0)->GetName(), "综合");
  ASSERT_EQ(to->Get(0)->GetReports()->GetCount(), 1) << "no blank report for the missing one";
  EXPECT_EQ(to->Get(0)->GetReports()->Get(0)->GetName(), kWages.name);

  // A fill mode whose lists the host filled the same way still answers.
  ComPtr<IRepFillModeItem> mode = vv::Make<vv::TRepFillModeItem>();
  mode->GetCategories()->AddItem(nullptr);
  mode->GetCategories()->AddItem(category.get());
  std::string name;
  // The search has to pass the null category, then the null report, before it reaches F-W. It
  // matches "f-w" because function codes ignore letter case.
  mode->GetNameByCode("f-w", name);
  EXPECT_EQ(name, kWages.name);
  mode->GetNameByCode("none", name);
  EXPECT_EQ(name, "");
}

TEST_F(ReportFillModeTest, Lists_LookupsCompareAsEachListDoes) {
  ComPtr<IRFModeReportItems> reports = vv::Make<vv::TRFModeReportItems>();
  ComPtr<IRFModeReportItem> a, b;
  reports->Add(a);
  a->SetCode("{ABC}");
  a->SetName("Name");
  reports->Add(b);
  // Letter case is treated differently by each list. Reports match code and name exactly,
  // categories ignore case in the code but not in the name, and fill modes ignore it in the
  // caption.
  EXPECT_EQ(reports->IndexOfCode("{ABC}"), 0);
  EXPECT_EQ(reports->IndexOfCode("{abc}"), -1);
  EXPECT_EQ(reports->IndexOfName("name"), -1);
  EXPECT_EQ(reports->IndexOf(nullptr), -1);
  EXPECT_EQ(reports->IndexOf(b.get()), 1);
  // Reading past the end gives null, whereas inserting past the end, as with index 5 below, raises
  // EListError.
  EXPECT_FALSE(reports->Get(2));
  ComPtr<IRFModeReportItem> c = vv::Make<vv::TRFModeReportItem>();
  // Inserting at 1 moves b from index 1 to 2.
  reports->Insert(1, c.get());
  EXPECT_EQ(reports->IndexOf(c.get()), 1);
  EXPECT_EQ(reports->IndexOf(b.get()), 2);
  EXPECT_THROW(reports->Insert(5, c.get()), vv::EListError);
  // Remove returns the index the entry had, and -1 once it is gone.
  EXPECT_EQ(reports->Remove(a.get()), 0);
  EXPECT_EQ(reports->Remove(a.get()), -1);

  ComPtr<IRFModeCategoryItems> categories = vv::Make<vv::TRFModeCategoryItems>();
  ComPtr<IRFModeCategoryItem> cat;
  categories->Add(cat);
  cat->SetCode("Zh");
  cat->SetName("Name");
  EXPECT_EQ(categories->IndexOfCode("zH"), 0);
  EXPECT_EQ(categories->IndexOfName("name"), -1);
  EXPECT_EQ(categories->IndexOf(nullptr), -1);

  ComPtr<IRepFillModeItems> modes = vv::Make<vv::TRepFillModeItems>();
  ComPtr<IRepFillModeItem> mode;
  modes->Add(mode);
  EXPECT_EQ(mode->GetMode(), -1);
  mode->SetMode(2);
  mode->SetCaption("Full");
  EXPECT_EQ(modes->IndexOfCaption("FULL"), 0);
  EXPECT_EQ(modes->IndexOfMode(2), 0);
  EXPECT_EQ(modes->IndexOf(nullptr), -1);
  ComPtr<IRepFillModeItem> other = vv::Make<vv::TRepFillModeItem>();
  // No entry has mode 3, so the call neither replaces nor adds anything. With mode 2 the entry at
  // index 0 is replaced.
  modes->SetByMode(3, other.get());
  EXPECT_EQ(modes->Get(0).get(), mode.get());
  modes->SetByMode(2, other.get());
  EXPECT_EQ(modes->Get(0).get(), other.get());
  // The replacement keeps its own mode, which is -1 for a new item, so a search for 2 no longer
  // finds an entry.
  EXPECT_FALSE(modes->FindByMode(2));
}

TEST_F(ReportFillModeTest, FillMode_GetNameByCode_CategoryCodeThenReportFunctionCode) {
  ComPtr<TReportFillModeManager> m = NewManager();
  struct Case {
    const char* code;
    // F-B belongs to a report that is off, yet its name is still found. J1 exists in the file but
    // under mode 1, and the search covers just the current fill mode.
    const char* name;
  } cases[] = {{"zh", "综合所得"}, {"f-c", "利息股息红利所得"}, {"F-B", "劳务报酬所得"}, {"none", ""}, {"J1", ""}};
  for (const Case& c : cases) {
    std::string name = "stale";
    m->GetNameByCode(c.code, name);
    EXPECT_EQ(name, c.name) << c.code;
  }
  ComPtr<IRepFillModeItem> mode = vv::Make<vv::TRepFillModeItem>();
  // The setter's text holds backslash and letter as two characters each. The first pair becomes CR
  // LF and the second a space, with the capital B treated like the small one in the file.
  mode->SetRepFileDesc("a\\nb\\Bc");
  EXPECT_EQ(mode->GetRepFileDesc(), "a\r\nb c");
}

}  // namespace
