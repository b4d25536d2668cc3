/*
 * Tests three pieces of state that the platform layer keeps for the whole process: the table of
 * class names, the hook called when the process is to end, and the command line. As this state
 * outlives a single test, each case puts back what it changed: names are unregistered, the hook is
 * taken out and the program's own command line is restored.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/process.h"
#include "platform/platform.h"

namespace {

// Only the addresses of these two are used, as two procedure fields that can be told apart.
const int kFirst = 1;
const int kSecond = 2;

// Names of this test's own, removed again at the end of each case.
class ClassTable : public ::testing::Test {
 protected:
  void TearDown() override {
    // Both names are removed whether or not the case registered them; for an absent name the call
    // just answers 0.
    for (const char* name : {"test.platform.a", "test.platform.b"}) vvp_unregister_class(name);
  }
};

TEST_F(ClassTable, RegisteredNameAnswersItsProcedureField_ANewRegistrationReplacesIt) {
  const void* proc = nullptr;
  EXPECT_EQ(vvp_get_class_info("test.platform.a", &proc), 0);

  ASSERT_EQ(vvp_register_class("test.platform.a", &kFirst), 1);
  ASSERT_EQ(vvp_register_class("test.platform.b", &kSecond), 1);
  ASSERT_EQ(vvp_get_class_info("test.platform.a", &proc), 1);
  EXPECT_EQ(proc, &kFirst);

  // Registering a present name again succeeds and overwrites its field.
  ASSERT_EQ(vvp_register_class("test.platform.a", &kSecond), 1);
  ASSERT_EQ(vvp_get_class_info("test.platform.a", &proc), 1);
  EXPECT_EQ(proc, &kSecond);
  ASSERT_EQ(vvp_get_class_info("test.platform.b", &proc), 1);
  EXPECT_EQ(proc, &kSecond);
}

TEST_F(ClassTable, LookupMissesLeaveTheProcedureFieldAlone) {
  ASSERT_EQ(vvp_register_class("test.platform.a", &kFirst), 1);
  struct Case {
    const char* what;
    const char* name;
  } const cases[] = {
      {"another letter case", "TEST.PLATFORM.A"},
      {"a prefix", "test.platform"},
      {"never registered", "test.platform.c"},
      {"no name", nullptr},
  };
  for (const Case& c : cases) {
    // Starts with a value other than the registered &kFirst, so a write on a failed lookup would
    // show.
    const void* proc = &kSecond;
    EXPECT_EQ(vvp_get_class_info(c.name, &proc), 0) << c.what;
    EXPECT_EQ(proc, &kSecond) << c.what;
  }
  EXPECT_EQ(vvp_get_class_info("test.platform.a", nullptr), 0);
}

TEST_F(ClassTable, UnregisteredNameIsGoneAndAnEmptyNameIsRefused) {
  ASSERT_EQ(vvp_register_class("test.platform.a", &kFirst), 1);
  EXPECT_EQ(vvp_unregister_class("test.platform.a"), 1);
  EXPECT_EQ(vvp_unregister_class("test.platform.a"), 0);
  const void* proc = nullptr;
  EXPECT_EQ(vvp_get_class_info("test.platform.a", &proc), 0);

  EXPECT_EQ(vvp_register_class("", &kFirst), 0);
  EXPECT_EQ(vvp_register_class(nullptr, &kFirst), 0);
  EXPECT_EQ(vvp_unregister_class(nullptr), 0);
}

TEST_F(ClassTable, FullTable_RefusesANewNameAndKeepsTheOthers) {
  std::vector<std::string> names;
  // The loop ends when the table refuses a name; the check on i only stops a table that never
  // does.
  for (int i = 0;; ++i) {
    std::string name = "test.platform.fill." + std::to_string(i);
    if (!vvp_register_class(name.c_str(), &kFirst)) break;
    names.push_back(name);
    ASSERT_LT(i, 10000) << "the table never fills";
  }
  ASSERT_FALSE(names.empty());
  const void* proc = nullptr;
  EXPECT_EQ(vvp_get_class_info(names.front().c_str(), &proc), 1);
  // A name already present still takes a new procedure in a full table.
  EXPECT_EQ(vvp_register_class(names.back().c_str(), &kSecond), 1);
  EXPECT_EQ(vvp_get_class_info(names.back().c_str(), &proc), 1);
  EXPECT_EQ(proc, &kSecond);
  // TearDown does not know these names; left in place, they would keep the table full for later
  // tests.
  for (const std::string& name : names) vvp_unregister_class(name.c_str());
}

struct EndRequest {
  int calls = 0;
  int code = 0;
};

void RecordEnd(int code, void* context) {
  auto* request = static_cast<EndRequest*>(context);
  // Counted as well as stored, so a second call with the same code would be noticed.
  ++request->calls;
  request->code = code;
}

TEST(EndProcessHook, InstalledHookSeesTheCodeAndTheProcessGoesOn) {
  EndRequest request;
  vvp_set_end_process_hook(&RecordEnd, &request);
  vvp_end_process(3);
  // The hook holds the address of a local object and must be gone before the test returns.
  vvp_set_end_process_hook(nullptr, nullptr);
  EXPECT_EQ(request.calls, 1);
  EXPECT_EQ(request.code, 3);
}

TEST(EndProcessHookDeathTest, WithoutAHook_TheProcessEndsWithTheCode) {
  EndRequest request;
  vvp_set_end_process_hook(&RecordEnd, &request);
  vvp_set_end_process_hook(nullptr, nullptr);  // the default again
  // The statement runs in a child process, so the test program itself goes on. A hook still
  // installed would let the call return and fail the check.
  EXPECT_EXIT(vvp_end_process(5), ::testing::ExitedWithCode(5), "");
  EXPECT_EQ(request.calls, 0);
}

TEST(EndProcessHook, EndOwnProcess_GoesThroughTheHookWithMinusOneForTheLargestCode) {
  EndRequest request;
  vvp_set_end_process_hook(&RecordEnd, &request);
  // 4294967295 is 2^32 - 1; as a 32-bit int it becomes -1, the code the hook receives.
  vv::EndOwnProcess(static_cast<int>(4294967295u));
  vvp_set_end_process_hook(nullptr, nullptr);
  EXPECT_EQ(request.calls, 1);
  EXPECT_EQ(request.code, -1);
}

TEST(CommandLine, OwnLineByDefault_ALineSetInItsPlace_ThenTheOwnAgain) {
  // Kept to compare with the line restored at the end. The next check relies on the test program's
  // name containing frame_tests.
  const std::string program = vv::CommandLineParam(0);
  EXPECT_NE(program.find("frame_tests"), std::string::npos) << program;
  const char* argv[] = {"client", "CustomSkin=Revenue", ""};
  vvp_set_command_line(3, argv);
  EXPECT_EQ(vv::CommandLineParam(0), "client");
  EXPECT_EQ(vv::CommandLineParam(1), "CustomSkin=Revenue");
  // The third argument is present but empty; index 3 lies past the end, and there
  // vvp_command_param answers null.
  EXPECT_EQ(vv::CommandLineParam(2), "");
  EXPECT_EQ(vvp_command_param(3), nullptr);
  EXPECT_EQ(vvp_command_param(-1), nullptr);
  // A count of zero with no array brings the program's own line back.
  vvp_set_command_line(0, nullptr);
  EXPECT_EQ(vv::CommandLineParam(0), program);
}

}  // namespace
