// The registration road: the rule files from the sample bureau or a media file into
// PZB in one transaction, the failures of each step, what is left on disk, and the
// stored rule files read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "hostapp/base_funcs.h"
#include "hostapp/media_file.h"
#include "hostapp/progress_views.h"
#include "support/gbk.h"
#include "tests/common/portal_fixture.h"
#include "tests/common/temp_dir.h"
#include "tests/withholding/dkdj_manager_fixture.h"
#include "withholding/dkdj_reg_info.h"
#include "withholding/revenue_info.h"

namespace {

namespace fs = std::filesystem;

// The same key goes to the host in SetUp and enciphers the test's own media files, so a media case
// gets past deciphering only when both sides agree on it.
constexpr const char* kKey = "规则文件测试密钥";

using vvtest::WriteFile;

using vvtest::ReadFile;

// String literals here are UTF-8, while the files they end up in declare encoding="GBK"; without
// this step their Chinese text would not match that declaration.
std::string Gbk(const std::string& utf8) { return vv::ToGbk(utf8).bytes; }

// Both roads draw on this one folder, the network road as the bureau's answer and the media road
// as packed entries, so a full run on either ends with the same 21 rows.
const std::string kSampleRules = vvhost::SampleBureauDir() + "6021/sample";

// The members used by the failure table are public because its lambdas reach them through a plain
// RuleFilesTest reference, and C++ does not let a derived test touch protected members that way.
class RuleFilesTest : public vvtest::DKDJManagerTest {
 public:
  using DKDJManagerTest::db;
  using DKDJManagerTest::global;
  using DKDJManagerTest::Temp;

 protected:
  void SetUp() override {
    DKDJManagerTest::SetUp();
    UseFileKey(kKey);
    UseSampleRuleAnswers();
    PortalOnCompany("91310000A001");
  }

 public:
  // A media file under the host's key of the sample rule files and extra entries.
  std::string Media(const std::vector<std::string>& extra = {}, bool rules = true) {
    // Extra entries go in ahead of the rule files. With `rules` false only the given entries are
    // packed, which the padded test needs so that no plain copy of a file lies beside its padded
    // one.
    std::vector<std::string> entries = extra;
    if (rules)
      for (const auto& e : fs::directory_iterator(kSampleRules)) entries.push_back(e.path().string());
    const std::string out = (dir_.Path() / "media.dat").string();
    std::string error;
    // EXPECT and not ASSERT, because ASSERT macros return without a value and this method returns
    // a path. The output name is fixed, so a second call in the same test replaces the first media
    // file.
    EXPECT_TRUE(vvhost::MakeMediaFile(out, entries, kKey, error)) << error;
    return out;
  }
  int Fetch(vv::IRevenueInfos* list) { return manager->FetchRevenueInfos(list, "", progress.get()); }
  // Mode 0 takes the network road and mode 1 reads `file`; mode 2 is used below as one the manager
  // refuses.
  vv::ComPtr<vv::IRevenueInfos> NewList(int mode = 0, const std::string& file = "") {
    vv::ComPtr<vv::IRevenueInfos> list = manager->CreateRevenueInfos("");
    list->SetRegMode(mode);
    list->SetRegFile(file);
    return list;
  }
  // Counts agent 7 only, so rows that a test stores for agents 8 or 9 do not disturb the expected
  // totals.
  int StoredRows() { return Rows("SELECT * FROM PZB WHERE KJYWRID=7"); }
  // A folder that was never created passes as well. The message expression is evaluated only after
  // the check has failed, so the iterator it dereferences then points at a real entry.
  void ExpectNothingUnpackedLeft() {
    std::error_code ec;
    if (fs::exists(Temp(), ec)) {
      EXPECT_TRUE(fs::is_empty(Temp())) << fs::begin(fs::directory_iterator(Temp()))->path();
    }
  }
  // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs on.
  void Exec(const std::string& sql) {
    vv::ComPtr<vv::IDBCommand> c = db().NewCommand(nullptr);
    ASSERT_TRUE(c->ExecSQL(sql)) << c->GetLastError();
  }
  // The counter adds up over the whole test, so expected values are totals and not the count of
  // the last fetch.
  int Updates() { return static_cast<vvhost::TaxItemManagers*>(global().reports->sb0603List.get())->updates; }

  // One view serves every fetch of a test and keeps all calls, so front() is the first call of the
  // first fetch and back() the latest of all.
  vv::ComPtr<vvhost::RecordingProgressView> progress = vv::Make<vvhost::RecordingProgressView>();
};

TEST_F(RuleFilesTest, NetworkRoad_StoresEveryOfferedTypeButTheEnterpriseFileOnceOnly) {
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    // Each run gets a new list that was not loaded from the table. The second run still adds no
    // row, so repeats must be recognised from what is stored and not from what the list holds.
    ASSERT_EQ(Fetch(NewList().get()), 0) << ErrorMsg();
    // Success is 0 as the return value but 1 in the error record, together with a success text;
    // code that tests the record for 0 would misread it.
    EXPECT_EQ(ErrorCode(), 1);
    EXPECT_EQ(ErrorMsg(), "信息获取成功。");
    EXPECT_EQ(StoredRows(), 21) << "the same rows again, no second copy";
    EXPECT_EQ(Rows("SELECT * FROM PZB WHERE LXID='1000'"), 0);
    // The report side is told after the second run too, although that run leaves the row count at
    // 21.
    EXPECT_EQ(Updates(), run);
  }
  vv::ComPtr<vv::IDBQuery> q = db().NewQuery(nullptr);
  ASSERT_TRUE(q->OpenSQL("SELECT XMLWJ, LXSM, SYLX, GXSJ FROM PZB WHERE KJYWRID=7 AND LXID='1001'"));
  // The comparison is with the raw file, so any change of encoding or line ends on the way into
  // the table would show.
  EXPECT_EQ(q->GetFields()->Get(0)->AsString(), ReadFile(kSampleRules + "/rule_1001.xml")) << "the bytes as sent";
  EXPECT_EQ(q->GetFields()->Get(1)->AsString(), "个人所得税税目税率表");
  EXPECT_EQ(q->GetFields()->Get(2)->AsInteger(), 1);
  // This offered time of type 1001 lies between the 2020 and 2030 times that later tests store
  // beforehand, which makes those rows older and newer than the offer.
  EXPECT_EQ(q->GetFields()->Get(3)->AsString(), "2024-06-01 08:00:00");
  EXPECT_EQ(progress->Calls().front(), "Start(正在获取税局信息,100,进度)");
}

TEST_F(RuleFilesTest, MediaRoad_ReadsEnterpriseAndRulesAndRemovesWhatItUnpacked) {
  const fs::path enterprise = dir_.Path() / "plain" / "kjywrjbxx.xml";
  // The ROW bears the current company's own number and a name used nowhere else in this test, so
  // finding that name on `company` afterwards shows that this archive was read.
  WriteFile(enterprise, Gbk("<?xml version=\"1.0\" encoding=\"GBK\"?><DZSBB><SB_KJYWRJBXX><BTXX /><JCXX>"
                            "<ROW KJYWRBM=\"91310000A001\" NSRBM_NEW=\"91310000A001\" SWDJZH=\"91310000A001\" "
                            "KJYWRMC=\"甲公司（介质）\" /></JCXX></SB_KJYWRJBXX></DZSBB>"));
  global().baseFuncs->listDotEntries = true;  // the folder's own entries are left out
  vv::ComPtr<vv::IRevenueInfos> list = NewList(1, Media({"qyjbxx.zip=" + enterprise.string()}));
  ASSERT_EQ(Fetch(list.get()), 0) << ErrorMsg();
  EXPECT_EQ(StoredRows(), 21);
  EXPECT_EQ(company->GetKJYWRMC(), "甲公司（介质）") << "the enciphered archive went to the enterprise step";
  EXPECT_EQ(global().netManager->Count("Execute"), 0) << "nothing asked of the bureau";
  ExpectNothingUnpackedLeft();
}

TEST_F(RuleFilesTest, Failures_EndWithTheirCodesAndStoreNothing) {
  struct Case {
    const char* name;
    // Each arrangement runs inside the loop just before its own fetch, so its files, answer folder
    // or trigger do not exist while earlier cases run.
    std::function<vv::ComPtr<vv::IRevenueInfos>(RuleFilesTest&)> arrange;
    int code;
    std::string msg;
  } cases[] = {
      {"unsupported mode", [](RuleFilesTest& t) { return t.NewList(2); }, 2001002, "不支持的注册方式[2]。"},
      {"missing media file",
       [](RuleFilesTest& t) { return t.NewList(1, (t.Temp().parent_path() / "none.dat").string()); }, 2001003,
       "文件[none.dat]不存在，请检查。"},
      {"broken cipher",
       [](RuleFilesTest& t) {
         // Written beside the temporary folder and not in it, since ExpectNothingUnpackedLeft
         // would otherwise count the test's own file as a leftover.
         const fs::path bad = t.Temp().parent_path() / "bad.dat";
         WriteFile(bad, "not enciphered at all, not even a block");
         return t.NewList(1, bad.string());
       },
       2001004, "文件解密出错！"},
      {"broken zip",
       [](RuleFilesTest& t) {
         const fs::path plain = t.Temp().parent_path() / "plain.txt";
         const fs::path bad = t.Temp().parent_path() / "bad.dat";
         WriteFile(plain, "no zip archive");
         std::string error;
         // Enciphered with the right key, so deciphering succeeds and the run fails one step
         // later, with 2001005 instead of the 2001004 of the case above.
         EXPECT_TRUE(vvhost::EncryptFile(plain.string(), bad.string(), kKey, error)) << error;
         return t.NewList(1, bad.string());
       },
       2001005, "文件解压缩出错！"},
      {"answer without an update list",
       [](RuleFilesTest& t) {
         // Each answer case has a folder of its own (a1, a2, a3), so files of one case never mix
         // with those of the next. This one holds a rule file but no update list.
         t.global().netManager->answerFolders["6021"] = (t.Temp().parent_path() / "a1").string();
         WriteFile(t.Temp().parent_path() / "a1" / "rule.xml", ReadFile(kSampleRules + "/rule_1001.xml"));
         return t.NewList();
       },
       2001010, "更新列表反馈文件不存在！"},
      {"a rule file without HEAD",
       [](RuleFilesTest& t) {
         t.global().netManager->answerFolders["6021"] = (t.Temp().parent_path() / "a2").string();
         // The genuine update list gets the run past the check for a list, which leaves other.xml,
         // having no HEAD, as the reason for the failure.
         WriteFile(t.Temp().parent_path() / "a2" / "gxlb.xml", ReadFile(kSampleRules + "/gxlb.xml"));
         WriteFile(t.Temp().parent_path() / "a2" / "other.xml", "<R><X /></R>");
         return t.NewList();
       },
       2001006, "配置文件格式不正确，请检查！"},
      {"an update list without RECORD",
       [](RuleFilesTest& t) {
         t.global().netManager->answerFolders["6021"] = (t.Temp().parent_path() / "a3").string();
         // A list that is present but lacks RECORD gives the general code 1000001 with a text, not
         // the 2001010 of a missing list.
         WriteFile(t.Temp().parent_path() / "a3" / "gxlb.xml", "<R><QQGXLBXX /></R>");
         return t.NewList();
       },
       1000001, "[TDKDJManager.DoGetRuleFiles]更新列表反馈文件缺少更新记录（RECORD）。"},
      {"a media file with a file that is no XML",
       [](RuleFilesTest& t) {
         const fs::path junk = t.Temp().parent_path() / "junk.xml";
         WriteFile(junk, "no xml");
         // The 21 good sample files are packed as well, so one unreadable entry has to stop the
         // whole run and not just be passed over.
         return t.NewList(1, t.Media({junk.string()}));
       },
       1000001, "[TDKDJManager.DoGetKjywrFile_Media]当前获取的企业信息异常，无法保存，请联系主管税务机关处理。"},
      {"a row that cannot be written",
       [](RuleFilesTest& t) {
         // Only type 1013 is refused, so any row accepted earlier in the run has to be undone for
         // the count to be 0. The trigger stays in the database for the rest of the test; a case
         // that needs to insert 1013 must stand above this one.
         t.Exec("CREATE TRIGGER refuse_1013 BEFORE INSERT ON PZB WHEN NEW.LXID = '1013' "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END");
         return t.NewList();
       },
       1000002, "执行数据库操作失败，请联系服务商。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vv::ComPtr<vv::IRevenueInfos> list = c.arrange(*this);
    EXPECT_EQ(Fetch(list.get()), -1);
    EXPECT_EQ(ErrorCode(), c.code);
    EXPECT_EQ(ErrorMsg(), c.msg);
    EXPECT_EQ(StoredRows(), 0) << "every row of the run undone";
    // The view has to be finished on failure too, or a progress window would stay open behind the
    // error.
    EXPECT_EQ(progress->Calls().back(), "Finish()");
    ExpectNothingUnpackedLeft();
    // Without this reset the trigger case would still read folder a3 and end with the missing
    // RECORD text, never reaching the insert it is about.
    global().netManager->answerFolders["6021"] = kSampleRules;
  }
}

TEST_F(RuleFilesTest, TypeIdsWithBlanksAndLineBreaks_EveryStoredRowHoldsItsFileByteForByte) {
  // The sample answer with two rule files whose LxID text is padded.
  const fs::path padded = dir_.Path() / "padded";
  for (const auto& e : fs::directory_iterator(kSampleRules)) {
    std::string bytes = ReadFile(e.path());
    // Only the first match in a file is replaced, and files containing neither text are copied
    // unchanged. The padding sits inside the element, so type 1001 reads as a line break, two
    // blanks, 1001 and a tab.
    for (const auto& [plain, pad] : {std::pair<std::string, std::string>{"<LxID>1001</LxID>", "<LxID>\r\n  1001\t</LxID>"},
                                     {"<LxID>1002</LxID>", "<LxID> 1002 </LxID>"}})
      if (const size_t at = bytes.find(plain); at != std::string::npos) bytes.replace(at, plain.size(), pad);
    WriteFile(padded / e.path().filename(), bytes);
  }
  // Guards the arrangement: if the sample spelled the element differently, find would miss it, the
  // copy would stay plain and the test would pass without trying any padding.
  ASSERT_NE(ReadFile(padded / "rule_1001.xml").find("\r\n  1001\t"), std::string::npos);
  struct Case {
    const char* name;
    int mode;
    bool readBackFirst;  // the list holds the stored files first (LoadRevenueInfos)
  } cases[] = {
      {"network road, a new list", 0, false},
      {"network road, a list read back", 0, true},
      {"media road, a new list", 1, false},
      {"media road, a list read back", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("DELETE FROM PZB");
    // Both rows date from 2020 and so are older than the offer. Their digest and content are
    // recognisable words, so the loop below can tell an old row from a written one.
    Exec("INSERT INTO PZB (KJYWRID, LXID, LXSM, SYLX, GXSJ, MD5BM, XMLWJ) VALUES "
         "(7, '1001', '个人所得税税目税率表', 1, '2020-01-01 00:00:00', 'old digest', 'old content'),"
         "(7, '1002', '减免事项表', 1, '2020-01-01 00:00:00', 'old digest', 'old content')");
    global().netManager->answerFolders["6021"] = padded.string();
    std::vector<std::string> entries;
    for (const auto& e : fs::directory_iterator(padded)) entries.push_back(e.path().string());
    vv::ComPtr<vv::IRevenueInfos> list = NewList(c.mode, c.mode == 1 ? Media(entries, false) : "");
    if (c.readBackFirst) {
      // Reading back first gives the list items for 1001 and 1002 before the padded files arrive,
      // so the padded ids have to be matched to existing items and not only to an empty list.
      ASSERT_EQ(manager->LoadRevenueInfos(list, false, ""), 0) << ErrorMsg();
    }
    ASSERT_EQ(Fetch(list.get()), 0) << ErrorMsg();
    EXPECT_EQ(ErrorMsg(), "信息获取成功。");
    // Each offered file in the row of its offered digest, whole; the old rows as they were.
    vv::ComPtr<vv::IDBQuery> q = db().NewQuery(nullptr);
    ASSERT_TRUE(q->OpenSQL("SELECT LXID, MD5BM, XMLWJ, SYLX FROM PZB WHERE KJYWRID=7"));
    int offered = 0;
    for (; !q->Eof(); q->Next()) {
      vv::ComPtr<vv::IDBFields> f = q->GetFields();
      // The id also builds the file name below, so it must come back trimmed: with its blanks,
      // 1002 would lead to "rule_ 1002 .xml", which does not exist.
      const std::string lxid = f->Get(0)->AsString();
      SCOPED_TRACE(lxid);
      // An old row may remain, but only with digest and content both old; new content under the
      // old digest, or the reverse, fails one of the comparisons.
      if (f->Get(1)->AsString() == "old digest") {
        EXPECT_EQ(f->Get(2)->AsString(), "old content");
        continue;
      }
      ++offered;
      EXPECT_EQ(f->Get(2)->AsString(), ReadFile(padded / ("rule_" + lxid + ".xml")));
      EXPECT_EQ(f->Get(3)->AsInteger(), 1);
    }
    // Also keeps the loop from passing on an empty table, or when a padded type was left out.
    EXPECT_EQ(offered, 21);
    ExpectNothingUnpackedLeft();
  }
  global().netManager->answerFolders["6021"] = kSampleRules;
}

TEST_F(RuleFilesTest, OlderOfferedTime_LeavesTheStoredFile) {
  Exec("INSERT INTO PZB (KJYWRID, LXID, LXSM, SYLX, GXSJ, MD5BM, XMLWJ) VALUES "
       "(7, '1001', '个人所得税税目税率表', 1, '2030-01-01 00:00:00', 'newer', 'kept')");
  vv::ComPtr<vv::IRevenueInfos> list = NewList();
  // The stored time has to be in the list before the fetch; 2030 is then later than the offered
  // 2024-06-01, and the file is left alone.
  ASSERT_EQ(manager->LoadRevenueInfos(list, true, ""), 0) << ErrorMsg();
  ASSERT_EQ(Fetch(list.get()), 0) << ErrorMsg();
  EXPECT_EQ(Rows("SELECT * FROM PZB WHERE KJYWRID=7 AND LXID='1001'"), 1);
  EXPECT_EQ(Rows("SELECT * FROM PZB WHERE KJYWRID=7 AND LXID='1001' AND MD5BM='newer' AND XMLWJ='kept'"), 1);
  // The kept row of 1001 plus the 20 other types; the offered 1001 must not appear as a row of its
  // own.
  EXPECT_EQ(StoredRows(), 21);
}

TEST_F(RuleFilesTest, LoadRevenueInfos_ReadsTheNewestRowOfEachTypeOfTheAgent) {
  // Agent 7 has two rows of 1001, of which the later time (digest "new") counts, and a 1002 with
  // SYLX 0, which is loaded all the same. The row of agent 8 may show up only when the parameters
  // name that agent.
  Exec("INSERT INTO PZB (KJYWRID, LXID, LXSM, SYLX, GXSJ, MD5BM, XMLWJ) VALUES "
       "(7, '1001', '税率表', 1, '2024-01-01 00:00:00', 'old', 'x1'),"
       "(7, '1001', '税率表', 1, '2024-05-01 00:00:00', 'new', 'x2'),"
       "(7, '1002', '减免表', 0, '2024-02-01 00:00:00', 'm2', 'x3'),"
       "(8, '1005', '对照表', 1, '2024-02-01 00:00:00', 'm5', 'x4')");
  struct Case {
    const char* params;
    int result;
    // Empty parameters mean the current agent, 7. An agent id that is no plain number answers -1
    // with an empty list, instead of widening the query to every agent.
    std::vector<std::string> digests;
  } cases[] = {
      {"", 0, {"new", "m2"}},
      {"KJYWRID=8;", 0, {"m5"}},
      {"KJYWRID=7 OR 1=1;", -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    vv::ComPtr<vv::IRevenueInfos> list = NewList();
    EXPECT_EQ(manager->LoadRevenueInfos(list, true, c.params), c.result);
    std::vector<std::string> digests;
    for (int i = 0; i < list->GetCount(); ++i) {
      digests.push_back(list->GetItem(i)->GetMD5BM());
      // Reading back leaves the new time at kMinDateTime, so a loaded item does not look as if the
      // bureau had offered something.
      EXPECT_EQ(list->GetItem(i)->GetNewGXSJ(), vv::kMinDateTime);
    }
    // Both sides are sorted because the order of the list is not part of what is promised here.
    std::sort(digests.begin(), digests.end());
    std::vector<std::string> expected = c.digests;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(digests, expected);
    if (c.result != 0) {
      EXPECT_EQ(ErrorCode(), 1000001);
    }
  }
  // A null list is answered with -1 and is not created on the caller's behalf as far as the result
  // goes.
  vv::ComPtr<vv::IRevenueInfos> none;
  EXPECT_EQ(manager->LoadRevenueInfos(none, true, ""), -1);
}

TEST_F(RuleFilesTest, InsideTheCallersTransaction_OnlyTheRunIsUndone) {
  Exec("CREATE TRIGGER refuse_1013 BEFORE INSERT ON PZB WHEN NEW.LXID = '1013' "
       "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  db().BeginTrans();
  // The caller's row belongs to agent 9 and is written before the failing fetch. A rollback of the
  // whole transaction would take it away and close the transaction, and both are checked below.
  Exec("INSERT INTO PZB (KJYWRID, LXID, LXSM, SYLX, GXSJ, MD5BM, XMLWJ) VALUES "
       "(9, '1001', 'x', 1, '2024-01-01 00:00:00', 'c', 'callers')");
  EXPECT_EQ(Fetch(NewList().get()), -1);
  EXPECT_TRUE(db().InTransaction()) << "the caller's transaction stays open";
  db().Commit();
  EXPECT_EQ(StoredRows(), 0);
  EXPECT_EQ(Rows("SELECT * FROM PZB WHERE KJYWRID=9"), 1);
}

TEST_F(RuleFilesTest, WithSelector_ChoosesForOneRegistrationOnly) {
  // Two records carry the same number, so the answer alone does not decide which company is meant
  // and a choice has to be made.
  WriteFile(Answers() / "6002" / "many.xml",
            Gbk("<?xml version=\"1.0\" encoding=\"GBK\"?><DZSBB>"
                "<SB_KJYWRJBXX><BTXX /><ROW KJYWRMC=\"一号\" NSRBM_NEW=\"91310000A001\" /></SB_KJYWRJBXX>"
                "<SB_KJYWRJBXX><BTXX /><ROW KJYWRMC=\"二号\" NSRBM_NEW=\"91310000A001\" /></SB_KJYWRJBXX></DZSBB>"));
  vv::ComPtr<vv::IDKDJRegInfo> regInfo = manager->CreateRegInfo("");
  int asked = 0;
  auto second = [&](vv::ComPtr<vv::IKjywrInfos> list, vv::ComPtr<vv::IKjywrInfo>& chosen) {
    ++asked;
    // Index 1 is the second record, 二号; taking the first one by default would give 一号 and fail the
    // name check.
    chosen = list->Get(1);
  };
  ASSERT_EQ(manager->RegisterDKDJWithSelector(regInfo.get(), nullptr, second), 0) << ErrorMsg();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(company->GetKJYWRMC(), "二号");
  // The same ambiguous answer without a selector now fails, which shows that the selector of the
  // previous call was not kept.
  EXPECT_EQ(manager->RegisterDKDJ(regInfo.get(), nullptr), -1);
  EXPECT_EQ(ErrorMsg(), "报验户选择启动异常，请联系服务提供商。");
}

TEST_F(RuleFilesTest, ApplyBranchSuffix_GivesABranchTheAgentsSuffix) {
  struct Case {
    const char* currentAccount;
    // The suffix runs from the first dash of the current company's account and follows the
    // record's own KJYWRBM: "A-B-C" gives "-B-C" and so "X-B-C". An account without a dash, such
    // as "ACC", leaves the record's value untouched.
    const char* account;
  } cases[] = {{"ACC-01", "X-01"}, {"A-B-C", "X-B-C"}, {"ACC", "keep"}};
  for (const Case& c : cases) {
    company->SetPropTextByName("DZBSZH", c.currentAccount);
    vv::ComPtr<vv::IKjywrInfo> record = global().kjywrManager->NewKjywrInfo();
    record->SetKJYWRBM("X");
    record->SetPropTextByName("DZBSZH", "keep");
    EXPECT_EQ(vv::TDKDJManager::ApplyBranchSuffix(record.get()), 0);
    EXPECT_EQ(record->GetPropTextByName("DZBSZH"), c.account) << c.currentAccount;
  }
}

}  // namespace
