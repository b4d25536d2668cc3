// Switching the income month and deleting a month's declarations, on the host's
// real database: the tax items' rows in SBCB and the records in SBZB.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hostapp/progress_views.h"
#include "tests/withholding/dkdj_manager_fixture.h"

namespace {

// Covers SetSDYF, which moves the host to another month and record, and DelDeclareDatas, which
// makes the doomed record current, cancels its tax items, deletes it and moves back. SetUp stores
// one record for May and three for April, with May being edited. Each outcome is read from places
// that have to agree: the rows in SBCB and SBZB, the host's list of records, and the current month
// with its record. Deletion runs in its own transaction unless the caller has already opened one,
// and several tests turn on that difference.
class DeclareTest : public vvtest::DKDJManagerTest {
 protected:
  void SetUp() override {
    DKDJManagerTest::SetUp();
    vvhost::SBInfo& sb = *global().sbInfo;
    // Each code becomes one SBCB row and each call one SBZB row. April therefore starts with 3 + 1
    // + 1 = 5 items and 3 records, May with 3 items and 1 record; the counts in the tests build on
    // these numbers.
    may603 = sb.AddStored("202405", "SB0603", {"0101", "0102", "0400"});
    apr603 = sb.AddStored("202404", "SB0603", {"0101", "0102", "0400"});
    apr611 = sb.AddStored("202404", "SB0611", {"1100"});
    apr636 = sb.AddStored("202404", "SB0636", {"0800"});
    // The fixture has already set the month to 202405, so Editing() starts as "202405
    // 202405/SB0603".
    sb.current = may603;
  }

  int Items(const std::string& month, const std::string& form) {
    return Rows("SELECT * FROM SBCB WHERE KJYWRID=7 AND SDYF='" + month + "' AND BBLB='" + form + "'");
  }
  int Records(const std::string& month) { return Rows("SELECT * FROM SBZB WHERE KJYWRID=7 AND SDYF='" + month + "'"); }
  // The current month and record as the host's declaration service holds them.
  std::string Editing() {
    vv::ComPtr<vv::IDeclareInfo> c = global().sbInfo->current;
    return global().sbInfo->sdyf + " " + (c ? c->GetSDYF() + "/" + c->GetFormCode() : "none");
  }

  // The host's declaration list as "month/form", in its order.
  std::vector<std::string> Listed() {
    std::vector<std::string> keys;
    for (const auto& r : global().sbInfo->infos->records) keys.push_back(r->sdyf + "/" + r->bblb);
    return keys;
  }
  // Same order as the AddStored calls in SetUp; a record that comes back after a rollback must
  // return to its old position for this to match.
  const std::vector<std::string> allListed = {"202405/SB0603", "202404/SB0603", "202404/SB0611", "202404/SB0636"};

  // The cast is unchecked: it holds as long as the host's managers are vvhost::TaxItemManager
  // objects, and a null pointer must not be passed in.
  static vvhost::TaxItemManager& Host(const vv::ComPtr<vv::ITaxItemManager>& m) {
    return *static_cast<vvhost::TaxItemManager*>(m.get());
  }

  vv::ComPtr<vvhost::DeclareInfo> may603, apr603, apr611, apr636;
  // The exact text a tax-item manager records for its Save call. The month is part of it, so it
  // fits deletions in April only.
  const std::string cancelApril = "Save(0, SAVETYPE=CANCELFFYF;DELSDYF=202404;)";
};

// No record exists for 202406, so the move fails and the message spells that month as 2024年06月.
// The taxpayers are not reloaded, since the lookup fails before that step.
TEST_F(DeclareTest, SetSDYF_MonthWithoutDeclaration_RestoresMonthAndRecord) {
  EXPECT_EQ(manager->SetSDYF("202406", "SB0603", "", nullptr), -1);
  EXPECT_EQ(ErrorCode(), 2002043);
  EXPECT_EQ(ErrorMsg(), "未找到当前正在编辑的所得月份[2024年06月]的扣缴所得税报告表申报信息，请检查。");
  EXPECT_EQ(Editing(), "202405 202405/SB0603");
  EXPECT_EQ(global().taxNsrManager->Count("Reload"), 0);
}

TEST_F(DeclareTest, SetSDYF_MonthWithoutDeclaration_PutsBackWhatItKeptInTheHostsOrder) {
  global().sbInfo->ClearCalls();
  EXPECT_EQ(manager->SetSDYF("202406", "SB0611", "", nullptr), -1);
  // The old month and record are read before anything changes. The new month is then set and the
  // current record cleared, the list is searched in vain, and the old values return, month first
  // and record second.
  EXPECT_EQ(global().sbInfo->Calls(),
            (std::vector<std::string>{"GetSDYF()", "GetCurrentDeclare()", "SetSDYF(202406)", "SetCurrentDeclare(none)",
                                      "GetDeclareInfos()", "SetSDYF(202405)", "SetCurrentDeclare(202405/SB0603)"}));
  EXPECT_EQ(global().codeDict->Count("Reload"), 0);
}

TEST_F(DeclareTest, SetSDYF_OtherMonth_MakesItsRecordCurrentAndReloadsTaxpayers) {
  EXPECT_EQ(manager->SetSDYF("202404", "SB0611", "", nullptr), 0);
  EXPECT_EQ(Editing(), "202404 202404/SB0611");
  EXPECT_EQ(global().taxNsrManager->Calls(), std::vector<std::string>{"Reload(202404)"});
  // The code dictionary is reloaded on a successful move; the failing move above leaves it alone.
  EXPECT_EQ(global().codeDict->Count("Reload"), 1);

  // The month already current: another form, no reload of the taxpayers.
  global().taxNsrManager->ClearCalls();
  EXPECT_EQ(manager->SetSDYF("202404", "SB0636", "", nullptr), 0);
  EXPECT_EQ(Editing(), "202404 202404/SB0636");
  EXPECT_TRUE(global().taxNsrManager->Calls().empty());
}

// Code and text are taken over from the taxpayer manager's own error info, so the caller finds the
// reason on the manager it called.
TEST_F(DeclareTest, SetSDYF_FailingTaxpayerReload_CopiesItsReason) {
  global().taxNsrManager->reloadResult = -1;
  global().taxNsrManager->errorInfo->SetError(5, "纳税人重新加载失败");
  EXPECT_EQ(manager->SetSDYF("202404", "SB0603", "", nullptr), -1);
  EXPECT_EQ(ErrorCode(), 5);
  EXPECT_EQ(ErrorMsg(), "纳税人重新加载失败");
}

// May is being edited while an April record is deleted, so the call has to switch month and come
// back. No transaction is open beforehand: the manager opens one, commits it and leaves none
// behind. April falls from 3 records to 2.
TEST_F(DeclareTest, DelDeclareDatas_OutsideATransaction_CancelsDeletesCommitsAndSwitchesBack) {
  EXPECT_EQ(manager->DelDeclareDatas(apr603.get(), "", nullptr), 0) << ErrorMsg();
  EXPECT_FALSE(db().InTransaction());
  EXPECT_EQ(Items("202404", "SB0603"), 0);
  EXPECT_EQ(Items("202404", "SB0611"), 1);  // only the record's own form
  EXPECT_EQ(Records("202404"), 2);
  EXPECT_EQ(Items("202405", "SB0603"), 3);
  EXPECT_EQ(Editing(), "202405 202405/SB0603");
  vvhost::ReportManageService& r = *global().reports;
  EXPECT_EQ(Host(r.sb0603).Calls(), std::vector<std::string>{cancelApril});
  EXPECT_TRUE(Host(r.sb0611).Calls().empty());
}

TEST_F(DeclareTest, DelDeclareDatas_SameMonthOtherForm_SwitchesToTheFormAndBackToTheKeptOne) {
  // Replaces the state from SetUp: April itself is being edited, with SB0603, so only the form has
  // to change for the deletion.
  global().sbInfo->sdyf = "202404";
  global().sbInfo->current = apr603;
  global().sbInfo->ClearCalls();
  EXPECT_EQ(manager->DelDeclareDatas(apr611.get(), "", nullptr), 0) << ErrorMsg();
  EXPECT_EQ(Items("202404", "SB0611"), 0);
  EXPECT_EQ(Items("202404", "SB0603"), 3);
  EXPECT_EQ(Records("202404"), 2);
  EXPECT_EQ(Editing(), "202404 202404/SB0603");
  EXPECT_EQ(Host(global().reports->sb0611).Calls(), std::vector<std::string>{cancelApril});
  EXPECT_TRUE(Host(global().reports->sb0603).Calls().empty());
  EXPECT_EQ(global().taxNsrManager->Count("Reload"), 0) << "the month did not change";
  // The record's form is current while it is deleted.
  const std::vector<std::string> calls = global().sbInfo->Calls();
  // Gives the position of the first matching call, or calls.size() when there is none. That is why
  // the deletion is first asserted to be present: without it, a missing deletion would let the
  // order check pass.
  auto at = [&](const std::string& call) { return std::find(calls.begin(), calls.end(), call) - calls.begin(); };
  const auto deleted = at("DeleteDeclare(202404/SB0611, True, view)");
  ASSERT_LT(deleted, static_cast<long>(calls.size()));
  EXPECT_LT(at("SetCurrentDeclare(202404/SB0611)"), deleted);
  EXPECT_EQ(calls.back(), "SetCurrentDeclare(202404/SB0603)");
}

// The refused form ends the call early with -1, yet Finish has to come there too, or the view
// would stay open after a failed deletion.
TEST_F(DeclareTest, DelDeclareDatas_ProgressView_ShownAgainFirstAndFinishedLastWhateverTheOutcome) {
  struct Case {
    const char* name;
    bool unsupported;
    int result;
  };
  for (const Case& c : {Case{"deleted", false, 0}, Case{"unsupported form", true, -1}}) {
    SCOPED_TRACE(c.name);
    // Only the chosen branch runs, so the SB0999 record is added in the second round, after apr636
    // has been deleted in the first.
    vv::ComPtr<vvhost::DeclareInfo> record = c.unsupported ? global().sbInfo->AddStored("202404", "SB0999") : apr636;
    auto view = vv::Make<vvhost::RecordingProgressView>();
    EXPECT_EQ(manager->DelDeclareDatas(record.get(), "", view.get()), c.result);
    ASSERT_FALSE(view->Calls().empty());
    EXPECT_EQ(view->Calls().front(), "ShowAgain()");
    EXPECT_EQ(view->Calls().back(), "Finish()");
  }
}

TEST_F(DeclareTest, DelDeclareDatas_InsideTheCallersTransaction_NeitherCommitsNorRollsBack) {
  // The transaction belongs to the caller. The manager works inside it and must leave it open, so
  // that the Rollback below can still undo everything.
  db().BeginTrans();
  EXPECT_EQ(manager->DelDeclareDatas(apr636.get(), "", nullptr), 0) << ErrorMsg();
  EXPECT_TRUE(db().InTransaction());
  EXPECT_EQ(Items("202404", "SB0636"), 0);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"202405/SB0603", "202404/SB0603", "202404/SB0611"}));
  db().Rollback();  // the caller's decision takes the deletion back
  EXPECT_EQ(Items("202404", "SB0636"), 1);
  EXPECT_EQ(Rows("SELECT * FROM SBZB WHERE SDYF='202404' AND BBLB='SB0636'"), 1);
  // The host's list follows the database: the very record is back in its place.
  EXPECT_EQ(Listed(), allListed);
  // Compares pointers, not contents: a newly made record with the same month and form would fail.
  // apr636 was added last, hence back().
  EXPECT_EQ(global().sbInfo->infos->records.back(), apr636);

  // Committed by the caller, the deletion holds in both.
  db().BeginTrans();
  EXPECT_EQ(manager->DelDeclareDatas(apr636.get(), "", nullptr), 0) << ErrorMsg();
  db().Commit();
  EXPECT_EQ(Rows("SELECT * FROM SBZB WHERE SDYF='202404' AND BBLB='SB0636'"), 0);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"202405/SB0603", "202404/SB0603", "202404/SB0611"}));
}

// The inner level is rolled back and the outer one committed. The list has to follow the inner
// result; waiting for the outermost end alone would drop a record whose row is still in SBZB.
TEST_F(DeclareTest, DelDeclareDatas_DeletedInASavepointThatRollsBack_StaysListed) {
  db().BeginTrans();
  db().BeginTrans();
  EXPECT_EQ(manager->DelDeclareDatas(apr611.get(), "", nullptr), 0) << ErrorMsg();
  db().Rollback();
  db().Commit();
  EXPECT_EQ(Records("202404"), 3);
  EXPECT_EQ(Listed(), allListed);
}

TEST_F(DeclareTest, DelDeclareDatas_UnsupportedForm_AnswersAndDeletesNothing) {
  vv::ComPtr<vvhost::DeclareInfo> other = global().sbInfo->AddStored("202404", "SB0999");
  EXPECT_EQ(manager->DelDeclareDatas(other.get(), "", nullptr), -1);
  EXPECT_EQ(ErrorCode(), 2001017);
  EXPECT_EQ(ErrorMsg(), "不支持的报表类别[SB0999]！");
  // Three April records from SetUp plus the one added here. The empty journal and the unchanged
  // month show that the form is refused before any item is touched.
  EXPECT_EQ(Records("202404"), 4);
  EXPECT_TRUE(global().taxItemJournal->empty());
  EXPECT_EQ(Editing(), "202405 202405/SB0603");
}

// The manager opened this transaction itself, so it also has to roll it back, close it and return
// to May after the failure. The text in saveError reaches the caller unchanged.
TEST_F(DeclareTest, DelDeclareDatas_FailingSave_RollsBackWhatWasCancelled) {
  vvhost::TaxItemManager& failing = Host(global().reports->sb0603);
  failing.saveResult = -1;
  failing.saveError = "税目0400作废失败";
  EXPECT_EQ(manager->DelDeclareDatas(apr603.get(), "", nullptr), -1);
  EXPECT_EQ(ErrorMsg(), "税目0400作废失败");
  EXPECT_FALSE(db().InTransaction());
  EXPECT_EQ(Items("202404", "SB0603"), 3);  // the list's two cancellations were taken back
  EXPECT_EQ(Records("202404"), 3);
  EXPECT_EQ(Editing(), "202405 202405/SB0603");
}

// With KORT set, the record passed in stands for its whole month: all 5 items are saved and all 3
// records go, while May keeps its own. The journal has SB0636 before SB0611, so items are not
// cancelled in the order of the host's list.
TEST_F(DeclareTest, DelDeclareDatas_KORT_CancelsAndDeletesEveryFormOfTheMonth) {
  global().sysConfig->Set("KORT", true);
  EXPECT_EQ(manager->DelDeclareDatas(apr603.get(), "", nullptr), 0) << ErrorMsg();
  EXPECT_EQ(*global().taxItemJournal,
            (std::vector<std::string>{"SB0603/0101 Save", "SB0603/0102 Save", "SB0603/0400 Save", "SB0636/0800 Save",
                                      "SB0611/1100 Save"}));
  EXPECT_EQ(Records("202404"), 0);
  EXPECT_EQ(Rows("SELECT * FROM SBCB WHERE SDYF='202404'"), 0);
  EXPECT_EQ(Records("202405"), 1);
  EXPECT_EQ(global().sbInfo->sdyf, "202405");
  EXPECT_EQ(apr603->Count("Reset"), 1);
}

TEST_F(DeclareTest, DelDeclareDatas_KORT_SwitchesBackWithTheRecordsForm) {
  // The month being edited has no SB0611 record: switching back to it with the
  // deleted record's form fails, and the whole deletion is taken back.
  global().sysConfig->Set("KORT", true);
  EXPECT_EQ(manager->DelDeclareDatas(apr611.get(), "", nullptr), -1);
  EXPECT_EQ(ErrorCode(), 2002043);
  EXPECT_EQ(ErrorMsg(), "未找到当前正在编辑的所得月份[2024年05月]的扣缴所得税报告表申报信息，请检查。");
  EXPECT_FALSE(db().InTransaction());
  EXPECT_EQ(Records("202404"), 3);
  // 3 + 1 + 1 items, as stored in SetUp. The KORT deletion with apr603 succeeds because May does
  // have an SB0603 record to return to.
  EXPECT_EQ(Rows("SELECT * FROM SBCB WHERE SDYF='202404'"), 5);
  EXPECT_EQ(Listed(), allListed);  // the records deleted before the failure are listed again
}

// The deletion itself is made to fail here, not the switch back. All 5 items and 3 records are
// there afterwards, so whatever was cancelled by then has been undone.
TEST_F(DeclareTest, DelDeclareDatas_KORT_FailingDeletion_CopiesTheServicesReasonAndRollsBack) {
  global().sysConfig->Set("KORT", true);
  global().sbInfo->deleteResult = -1;
  EXPECT_EQ(manager->DelDeclareDatas(apr603.get(), "", nullptr), -1);
  EXPECT_EQ(ErrorMsg(), "申报信息保存失败。");
  EXPECT_EQ(Rows("SELECT * FROM SBCB WHERE SDYF='202404'"), 5);
  EXPECT_EQ(Records("202404"), 3);
}

// A null record is answered with -1 and the exception code instead of letting an exception out,
// and no transaction stays open.
TEST_F(DeclareTest, DelDeclareDatas_WithoutRecord_TakesTheExceptionPath) {
  EXPECT_EQ(manager->DelDeclareDatas(nullptr, "", nullptr), -1);
  EXPECT_EQ(ErrorCode(), vv::kErrException);
  EXPECT_FALSE(db().InTransaction());
}

}  // namespace
