/*
 * Checks which lines the trace and log routines send to the host's debugger and how RunGuarded
 * turns an exception into a log line, a stored error and a failure answer. One table of calls with
 * their expected lines is run three times: with an active debugger, with an inactive one and with
 * no host at all. The RunGuarded tests then compare whole line sequences, so the order of enter,
 * log and leave counts too. The debugger keeps its lines until they are cleared, hence the
 * ClearLines between the steps of a test.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "frame/exceptions.h"
#include "frame/service_frame.h"
#include "frame/trace.h"
#include "tests/common/frame_fixture.h"

namespace {

using Kind = vvhost::Debugger::Kind;
using Line = vvhost::Debugger::Line;

// The error record as a manager holds it: the host's own comes with the item lists.
class RecordedErrorInfo final : public vv::Implements<vv::RefCountedObject, vv::IErrorInfo> {
 public:
  std::string GetErrorMsg() override { return msg; }
  void SetMsg(const std::string& m) override { msg = m; }
  // Reads through the interface, so the source may be another implementation; it must not be null.
  void Assign(vv::IErrorInfo* source) override {
    code = source->GetErrorCode();
    msg = source->GetErrorMsg();
  }
  void Clear() override {
    code = 0;
    msg.clear();
  }
  void SetError(int c, const std::string& m) override {
    code = c;
    msg = m;
  }
  // The text is formatted before SetError runs, so if Format raises, the earlier code and message
  // stay as they were.
  void SetErrorFmt(int c, const std::string& fmt, const vv::FormatArgs& args) override {
    SetError(c, vv::Format(fmt, args));
  }
  int GetErrorCode() override { return code; }

  // Starts at 0, which a guarded body that succeeds must leave untouched.
  int code = 0;
  std::string msg;
};

// A recorded line as one comparable value.
using Sent = std::tuple<Kind, std::string, std::string, int>;

// Turns the debugger's record into tuples, so that one comparison covers the number of lines,
// their order and all four fields.
std::vector<Sent> SentLines(const vvhost::Debugger& d) {
  std::vector<Sent> r;
  for (const Line& l : d.Lines()) r.emplace_back(l.kind, l.text, l.info, l.level);
  return r;
}

// Every trace and log routine once, with what each must send.
struct Call {
  const char* name;
  // A plain function pointer is enough because the lambdas capture nothing, and so the table can
  // be shared by tests with and without a host.
  void (*run)();
  Sent sent;
  // True for lines that an inactive debugger must not get; log lines reach it regardless.
  bool isTrace;
};

// The log rows fix how the kind is chosen: text opening with a bracketed name goes out as kLogW,
// other text, even empty, as kLog. LogFmt decides by its format, so "[%s]" with "x" and "%s" with
// "[x]" both read "[x]" but differ in kind. In the SQL row a CR LF pair, a lone LF and a lone CR
// each become one space.
const Call kCalls[] = {
    {"TraceEnter", [] { vv::TraceEnter("TAppManager.FreeDLLProc"); }, {Kind::kEnter, "TAppManager.FreeDLLProc", "", 0}, true},
    {"TraceLeave", [] { vv::TraceLeave("TAppManager.FreeDLLProc", "i"); }, {Kind::kLeave, "TAppManager.FreeDLLProc", "i", 0}, true},
    {"TraceMsg", [] { vv::TraceMsg("msg", "title", 3); }, {Kind::kTrace, "msg", "title", 3}, true},
    {"TraceFmt", [] { vv::TraceFmt("n=%d", {5}); }, {Kind::kTrace, "n=5", "", 0}, true},
    {"TraceSQL", [] { vv::TraceSQL("SELECT *\r\nFROM PZB\nWHERE 1\rAND 2"); },
     {Kind::kTrace, "SQL:SELECT * FROM PZB WHERE 1 AND 2", "", 0}, true},
    {"TraceSeparator", [] { vv::TraceSeparator(); }, {Kind::kSeparator, "", "", 0}, true},
    {"LogMsg bracketed", [] { vv::LogMsg("[TAppManager.FreeDLLProc]失败", "t", 1); },
     {Kind::kLogW, "[TAppManager.FreeDLLProc]失败", "t", 1}, false},
    {"LogMsg plain", [] { vv::LogMsg("plain"); }, {Kind::kLog, "plain", "", 0}, false},
    {"LogMsg empty", [] { vv::LogMsg(""); }, {Kind::kLog, "", "", 0}, false},
    {"LogFmt routed on the format, bracketed", [] { vv::LogFmt("[%s]", {"x"}); }, {Kind::kLogW, "[x]", "", 0}, false},
    {"LogFmt routed on the format, not the text", [] { vv::LogFmt("%s", {"[x]"}); }, {Kind::kLog, "[x]", "", 0}, false},
};

class TraceTest : public vvtest::FrameTest {};

TEST_F(TraceTest, ActiveDebugger_ReceivesEveryLine) {
  for (const Call& c : kCalls) {
    debugger().ClearLines();
    c.run();
    EXPECT_EQ(SentLines(debugger()), std::vector<Sent>{c.sent}) << c.name;
  }
  EXPECT_TRUE(vv::TracesOn());
}

TEST_F(TraceTest, InactiveDebugger_GetsLogLinesOnly) {
  debugger().SetActive(false);
  for (const Call& c : kCalls) {
    debugger().ClearLines();
    c.run();
    EXPECT_EQ(SentLines(debugger()), c.isTrace ? std::vector<Sent>{} : std::vector<Sent>{c.sent}) << c.name;
  }
  EXPECT_FALSE(vv::TracesOn());
}

TEST_F(TraceTest, InactiveDebugger_TraceFmtFormatsNothing) {
  debugger().SetActive(false);
  // The argument does not fit %d, so the missing exception shows that an inactive debugger stops
  // the call before formatting; the same call raises once the debugger is active.
  EXPECT_NO_THROW(vv::TraceFmt("%d", {"not a number"}));
  debugger().SetActive(true);
  EXPECT_THROW(vv::TraceFmt("%d", {"not a number"}), vv::EFormatError);
}

// A state remembered from the first call would let "two" through, and one remembered from the
// second would lose "three".
TEST_F(TraceTest, DebuggerIsAskedAtEveryCall) {
  vv::TraceMsg("one");
  debugger().SetActive(false);
  vv::TraceMsg("two");
  debugger().SetActive(true);
  vv::TraceMsg("three");
  EXPECT_EQ(debugger().Texts(Kind::kTrace), (std::vector<std::string>{"one", "three"}));
}

TEST(TraceWithoutHost, EveryRoutineIsSilentAndNeverRaises) {
  // The test means something only without a service factory, so one left registered by an earlier
  // test stops it here.
  ASSERT_FALSE(vv::ServiceFactoryAssigned());
  for (const Call& c : kCalls) EXPECT_NO_THROW(c.run()) << c.name;
  EXPECT_FALSE(vv::TracesOn());
  auto info = vv::Make<RecordedErrorInfo>();
  // The guard must do its work without a debugger as well: it answers -1 and stores the text with
  // the name in front. The lambda names its int result because a body that only throws would be
  // deduced as void.
  EXPECT_EQ(vv::RunGuarded("TAppManager.FreeDLLProc", info, -1, []() -> int { throw vv::Exception("boom"); }), -1);
  EXPECT_EQ(info->msg, "[TAppManager.FreeDLLProc]boom");
}

TEST_F(TraceTest, RunGuarded_BodyThatReturns_AnswersItsResultBetweenEnterAndLeave) {
  auto info = vv::Make<RecordedErrorInfo>();
  // The -1 is the answer for a failure, so the 0 expected below can only come from the body.
  int result = vv::RunGuarded("TAppManager.InitSubApp", info, -1, [&] {
    vv::TraceMsg("inside");
    return 0;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(SentLines(debugger()), (std::vector<Sent>{{Kind::kEnter, "TAppManager.InitSubApp", "", 0},
                                                   {Kind::kTrace, "inside", "", 0},
                                                   {Kind::kLeave, "TAppManager.InitSubApp", "", 0}}));
  EXPECT_EQ(info->code, 0);
}

TEST_F(TraceTest, RunGuarded_Exception_IsLoggedStoredAndAnswersFailure) {
  struct Case {
    const char* name;
    void (*raise)();
    const char* text;
  } const cases[] = {
      {"library exception", [] { throw vv::EConvertError("'x' is not a valid date and time"); },
       "[TDKDJManager.SetSDYF]'x' is not a valid date and time"},
      {"standard exception", [] { throw std::runtime_error("失败"); }, "[TDKDJManager.SetSDYF]失败"},
      {"anything else", [] { throw 42; }, "[TDKDJManager.SetSDYF]unknown exception"},
  };
  for (const Case& c : cases) {
    debugger().ClearLines();
    // A new record for each case, so that a code or text left from the one before cannot satisfy
    // the checks.
    auto info = vv::Make<RecordedErrorInfo>();
    int result = vv::RunGuarded("TDKDJManager.SetSDYF", info, -1, [&]() -> int {
      c.raise();
      return 0;
    });
    EXPECT_EQ(result, -1) << c.name;
    EXPECT_EQ(info->code, vv::kErrException) << c.name;
    EXPECT_EQ(info->msg, c.text) << c.name;
    // The log line stands between enter and leave: the failure is reported while the routine still
    // counts as entered, and the leave is sent even though the body threw.
    EXPECT_EQ(SentLines(debugger()), (std::vector<Sent>{{Kind::kEnter, "TDKDJManager.SetSDYF", "", 0},
                                                     {Kind::kLogW, c.text, "", 0},
                                                     {Kind::kLeave, "TDKDJManager.SetSDYF", "", 0}}))
        << c.name;
  }
}

// Work traced under a name of its own while its failure is stored as its
// owner's: the trace and log lines carry the one, the stored text the other.
TEST_F(TraceTest, RunGuarded_TwoNames_TracedAndLoggedUnderOneStoredUnderTheOther) {
  auto info = vv::Make<RecordedErrorInfo>();
  // The first name of the pair goes to the enter, log and leave lines, the second only into the
  // stored text.
  const bool result = vv::RunGuarded({"DeclarePasswordCheck", "TDKDJCompanyManager.DeclarePasswordCheck"}, info,
                                     false, []() -> bool { throw vv::Exception("校验服务异常"); });
  EXPECT_FALSE(result);
  EXPECT_EQ(info->code, vv::kErrException);
  EXPECT_EQ(info->msg, "[TDKDJCompanyManager.DeclarePasswordCheck]校验服务异常");
  EXPECT_EQ(SentLines(debugger()), (std::vector<Sent>{{Kind::kEnter, "DeclarePasswordCheck", "", 0},
                                                   {Kind::kLogW, "[DeclarePasswordCheck]校验服务异常", "", 0},
                                                   {Kind::kLeave, "DeclarePasswordCheck", "", 0}}));
  // Without this the kLogW line of the first failure would still be in the list compared below.
  debugger().ClearLines();
  // The record still holds the text of the first failure, so the check also shows that a new
  // failure overwrites it.
  vv::RunUntraced({"A.Traced", "B.Stored"}, info, [] { throw 1; });
  EXPECT_EQ(info->msg, "[B.Stored]unknown exception");
  EXPECT_EQ(debugger().Texts(Kind::kLogW), std::vector<std::string>{"[A.Traced]unknown exception"});
}

TEST_F(TraceTest, RunGuarded_Procedure_WithoutErrorRecord_StillLogs) {
  bool ran = false;
  // A body without a result needs no failure answer. With a null record nothing can be stored, so
  // the log line is the only trace of the exception, which must not reach the caller.
  vv::RunGuarded("TAppManager.ShowFrmView", nullptr, [&] {
    ran = true;
    throw vv::Exception("no view");
  });
  EXPECT_TRUE(ran);
  EXPECT_EQ(debugger().Texts(Kind::kLogW), std::vector<std::string>{"[TAppManager.ShowFrmView]no view"});
  EXPECT_EQ(debugger().Texts(Kind::kLeave), std::vector<std::string>{"TAppManager.ShowFrmView"});
}

TEST_F(TraceTest, RunGuarded_KeepsBoolAndPointerResults) {
  EXPECT_TRUE(vv::RunGuarded("T.A", nullptr, false, [] { return true; }));
  // The result type is spelled out because the failure answer "" is a character array, not a
  // std::string.
  EXPECT_EQ(vv::RunGuarded<std::string>("T.B", nullptr, "", []() -> std::string { throw 1; }), "");
}

}  // namespace
