#include "frame/process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/temp_dir.h"
#include "tests/common/wait.h"

namespace {

namespace fs = std::filesystem;

// A program of the test's own that writes its arguments, one a line, into the
// file "args" beside it (through a rename, so a reader never sees half of it), and
// "fd N open" for each descriptor number N given after "--fd".
constexpr const char* kRecorder = R"(#!/bin/sh
dir=$(dirname "$0")
: > "$dir/args.tmp"
while [ $# -gt 0 ]; do
  if [ "$1" = "--fd" ]; then
    [ -e "/proc/$$/fd/$2" ] && echo "fd $2 open" >> "$dir/args.tmp"
    shift 2
    continue
  fi
  printf '%s\n' "$1" >> "$dir/args.tmp"
  shift
done
mv "$dir/args.tmp" "$dir/args"
)";

// The children of this process running the program named name that are zombies
// (ended, not reaped), or else those still running. Children of other tests
// (which an unload of the frame may have left unreaped) do not count.
int Children(const std::string& name, bool zombies) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string pid, comm, state, ppid;
    if (stat >> pid >> comm >> state >> ppid && ppid == std::to_string(getpid()) && comm == "(" + name + ")" &&
        (state == "Z") == zombies)
      ++count;
  }
  return count;
}

class StartProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { program_ = WriteFile("recorder", kRecorder, 0755); }

  std::string WriteFile(const std::string& name, const std::string& text, int mode) {
    const std::string path = dir_.File(name);
    std::ofstream(path, std::ios::binary) << text;
    fs::permissions(path, static_cast<fs::perms>(mode));
    return path;
  }

  // The lines the recorder wrote, waiting for it up to ten seconds.
  std::vector<std::string> RecordedArgs() {
    const std::string path = dir_.File("args");
    vvtest::WaitFor([&] { return fs::exists(path); });
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  vvtest::TempDir dir_;
  std::string program_;
};

TEST_F(StartProgramTest, ArgumentsArriveOneByOneAsTheyAreAndNoShellReadsThem) {
  const std::vector<std::string> args = {
      "act=2;sh=A001;",
      "two words",
      "\"quoted\" 'and' \\backslash",
      "; touch " + dir_.File("injected"),
      "$(touch " + dir_.File("injected") + ")",
      "`touch " + dir_.File("injected") + "`",
      "*",
      "",
  };
  std::string error;
  ASSERT_TRUE(vv::StartProgram(program_, args, error)) << error;
  EXPECT_EQ(RecordedArgs(), args);
  EXPECT_FALSE(fs::exists(dir_.File("injected")));
}

TEST_F(StartProgramTest, ClientFilesAreNotHandedToTheProgram) {
  // Opened without close-on-exec, as a careless part of the client might.
  const int fd = ::open(dir_.File("client.db").c_str(), O_CREAT | O_RDWR, 0600);
  ASSERT_GE(fd, 3);
  std::string error;
  const bool started = vv::StartProgram(program_, {"first", "--fd", std::to_string(fd), "--fd", "1"}, error);
  ::close(fd);
  ASSERT_TRUE(started) << error;
  EXPECT_EQ(RecordedArgs(), (std::vector<std::string>{"first", "fd 1 open"}));
}

TEST_F(StartProgramTest, ProgramThatCannotStart_FalseWithTheProgramAndReason) {
  struct Case {
    const char* name;
    std::string program;
  } cases[] = {
      {"no such file", dir_.File("missing")},
      {"not executable", WriteFile("plain", "#!/bin/sh\ntouch ran\n", 0644)},
      {"a folder", dir_.Path().string()},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(vv::StartProgram(c.program, {"x"}, error)) << c.name;
    EXPECT_NE(error.find(c.program), std::string::npos) << c.name << ": " << error;
  }
}

TEST_F(StartProgramTest, ManyStarts_EachRunsAndEndedOnesAreReaped) {
  const size_t startedBefore = vv::StartedProgramCount();
  const std::string quick = WriteFile("quick", "#!/bin/sh\n: > \"$1\"\n", 0755);
  for (int i = 0; i < 20; ++i) {
    std::string error;
    ASSERT_TRUE(vv::StartProgram(quick, {dir_.File("ran" + std::to_string(i))}, error)) << error;
  }
  for (int i = 0; i < 20; ++i) {
    const std::string path = dir_.File("ran" + std::to_string(i));
    EXPECT_TRUE(vvtest::WaitFor([&] { return fs::exists(path); })) << i;
  }
  // Every child has ended (a zombie until reaped) before the next start reaps them.
  EXPECT_TRUE(vvtest::WaitFor([] { return Children("quick", false) == 0; }));
  EXPECT_EQ(vv::StartedProgramCount() - startedBefore, 20u);
  std::string error;
  ASSERT_TRUE(vv::StartProgram(quick, {dir_.File("last")}, error)) << error;
  // Of the twenty ended children none is left a zombie; only the last may be one.
  EXPECT_LE(Children("quick", true), 1);
}

}  // namespace
