// The approved-information download's storing of the rule groups with each write,
// truncate and sync of the home's database failing in turn (a full disk, an I/O
// error): the download answers -1 with a reason, the database (read through a fresh
// connection) holds the groups as they were or every group of the answer, no
// transaction stays open, the current company is put back, and the code dictionary
// is reloaded exactly when the groups were stored.
#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <string>

#include "company/dkdj_hdxx_download_impl.h"
#include "frame/text/dates.h"
#include "support/json.h"
#include "tests/common/faulty_vfs.h"
#include "tests/common/fixed_clock.h"
#include "tests/company/hdxx_fixture.h"

namespace {

using vv::ComPtr;
using vv::Json;
using vvtest::FaultRun;

std::string Name(const FaultRun& run) {
  return std::string(run.error == SQLITE_FULL ? "full disk" : "I/O error") + " at operation " + std::to_string(run.n);
}

// An answer bringing all 21 groups, each large enough to take pages of its own,
// their digests and texts marked with tag.
std::string EveryGroup(const std::string& tag) {
  Json answer = vv::ParseJson(R"({"data":{"qyxx":{"jcxx":{},"kzxx":{}}}})");
  Json gzwj = Json::object();
  for (const char* key : vv::kRuleGroupKeys) {
    std::string text;
    for (int i = 0; i < 600; ++i) text += "规则";
    gzwj[key] = Json{{"md5", tag + "-" + key}, {"sm", tag + text}};
  }
  answer["data"]["gzwj"] = gzwj;
  return vv::DumpJson(answer);
}

class HdxxFaultTest : public vvtest::HdxxHomeTest {
 protected:
  // One answer of the bureau: a sample answer by name, or (no name) a text of its own.
  struct Step {
    const char* sample;
    std::string text;
  };

  void Script(const Step& step) {
    vvhost::JsonService::Script& script = global().jsonService->scripts["J042"];
    script = {};
    if (step.sample) {
      script.answer = step.sample;
    } else {
      script.ownText = true;
      script.text = step.text;
    }
  }
  // PZB_NEW with another company's group, and what the earlier download stored
  // (none when earlier is null) at the earlier time; then the answer of the
  // download under test, at a later time.
  void Arrange(const Step* earlier, const Step& answer) {
    Exec("DELETE FROM PZB_NEW");
    Exec("INSERT INTO PZB_NEW (KJYWRID, LXID, GZXX, MD5BM, GXSJ) VALUES (8, 'sdxxGz', '{}', 'M8', '2024-01-01 00:00:00')");
    current->SetSWDJZH("OLDZH");
    current->SetKJYWRBM("OLDBM");
    clock.now = vv::EncodeDate(2024, 5, 17) + 0.5;
    if (earlier) {
      Script(*earlier);
      NewRecord();
      ASSERT_EQ(downloader->DoDownLoad(company.get(), nullptr), 0) << downloader->GetErrorInfo()->GetErrorMsg();
    }
    clock.now = vv::EncodeDate(2024, 5, 20) + 0.25;
    Script(answer);
    NewRecord();
    reloads = global().codeDict->Count("Reload");
  }
  std::string Snapshot() { return vvtest::FreshConnection(db().Path()).Snapshot(); }
  // Every property of the record that reads as text, as name=text lines.
  static std::string Props(vv::IKjywrInfo* record) {
    std::string out;
    for (int32_t i = 0; i < record->GetPropCount(); ++i) {
      try {
        out += record->GetPropName(i) + "=" + record->GetPropText(i) + "\n";
      } catch (const std::exception&) {
        // a property that has no text form
      }
    }
    return out;
  }

  vvtest::FaultyVfsScope faults;
  vvtest::FixedClock clock{vv::EncodeDate(2024, 5, 17)};
  int reloads = 0;
};

TEST_F(HdxxFaultTest, DoDownLoad_StoresTheGroupsAsTheyWereOrEveryGroupOfTheAnswer) {
  const Step one{"one", ""};
  const Step update{"update", ""};
  const Step everyOld{nullptr, EveryGroup("old")};
  const Step everyNew{nullptr, EveryGroup("new")};
  struct Case {
    const char* name;
    const Step* earlier;
    const Step* answer;
    const char* changed;  // the company's groups the answer writes, as LXID:MD5BM (none: all 21)
  } cases[] = {
      {"a first download inserting three groups", nullptr, &one,
       "sdxxGz:0f1e2d3c4b5a69788796a5b4c3d2e1f0,xtcsGz:11112222333344445555666677778888,"
       "zyxxGz:a1b2c3d4e5f60718293a4b5c6d7e8f90"},
      {"a second download updating one group in place and adding one", &one, &update,
       "jmxxGz:22223333444455556666777788889999,sdxxGz:ffff0000ffff0000ffff0000ffff0000"},
      {"a second download updating all twenty-one groups in place", &everyOld, &everyNew, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A clean run gives the database before and after the download.
    Arrange(c.earlier, *c.answer);
    const std::string before = Snapshot();
    ASSERT_EQ(downloader->DoDownLoad(company.get(), nullptr), 0) << downloader->GetErrorInfo()->GetErrorMsg();
    const std::string after = Snapshot();
    const std::string mapped = Props(company.get());
    ASSERT_NE(before, after);
    vvtest::FreshConnection fresh(db().Path());
    const std::string written = fresh.Column(
        "SELECT LXID || ':' || MD5BM FROM PZB_NEW WHERE KJYWRID = 7 AND GXSJ = '2024-05-20 06:00:00' ORDER BY LXID");
    if (c.changed) {
      EXPECT_EQ(written, c.changed);
    } else {
      EXPECT_EQ(fresh.Column("SELECT count(*) FROM PZB_NEW WHERE KJYWRID = 7 AND GXSJ = '2024-05-20 06:00:00' "
                             "AND MD5BM LIKE 'new-%' AND GZXX LIKE '%\"sm\":\"new规则%'"),
                "21");
    }
    EXPECT_EQ(fresh.Column("SELECT count(*) FROM PZB_NEW WHERE KJYWRID = 8 AND MD5BM = 'M8'"), "1");

    const int faulted = vvtest::SweepFaults(
        [&] { Arrange(c.earlier, *c.answer); }, [&] { return downloader->DoDownLoad(company.get(), nullptr); },
        [&](const FaultRun& run, int result) {
          SCOPED_TRACE(Name(run));
          const std::string now = Snapshot();
          vvtest::ExpectAllOrNothing(run, result == 0, before, after, now, downloader->GetErrorInfo()->GetErrorMsg(), db());
          if (result != 0) {
            EXPECT_EQ(result, -1);
          }
          // The current company took the company's number only for the request.
          EXPECT_EQ(current->GetSWDJZH(), "OLDZH");
          EXPECT_EQ(current->GetKJYWRBM(), "OLDBM");
          // The answer's company is mapped before any group is written, so the record
          // holds all of it on every way out (its caller decides whether to save it).
          EXPECT_EQ(Props(company.get()), mapped);
          // The code dictionary is reloaded only after the groups were stored.
          EXPECT_EQ(global().codeDict->Count("Reload") - reloads, now == after ? 1 : 0);
        });
    EXPECT_GT(faulted, 2);
  }
}

}  // namespace
