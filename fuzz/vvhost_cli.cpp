// vvhost's command line as a user types it: the input's pieces (cut at NUL bytes)
// are the arguments, run by vvhost in a child per input on a fresh home of its own
// (standard input empty, its temporary folder inside this process's folder), which
// is removed afterwards. A finding is a child ended by a signal (a crash, a
// sanitizer's abort), a status other than vvhost's own (0, 1, 2 and 64), or a child
// still running after 20 seconds. Inputs that name another home or library are
// not run: the harness writes nowhere but its own folder.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"

namespace {

constexpr size_t kMaxArgs = 16;
constexpr int kTimeoutMs = 20000;

// Waits for pid to end, at most kTimeoutMs; false when it did not. libFuzzer's
// timer signal interrupts the wait every second; it goes on for the time left.
bool WaitEnded(pid_t pid) {
  const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) vvfuzz::Fail("pidfd_open failed");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
  int ready = -1;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd ended{fd, POLLIN, 0};
    ready = poll(&ended, 1, static_cast<int>(std::max<long long>(0, left.count())));
    if (ready >= 0 || errno != EINTR) break;
  }
  close(fd);
  return ready == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  std::vector<std::string> args;
  std::string_view rest = vvfuzz::AsText(data, size);
  while (!rest.empty() && args.size() <= kMaxArgs) {
    const size_t end = rest.find('\0');
    args.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  if (args.empty() || args.size() > kMaxArgs) return 0;
  std::string command;
  for (const std::string& a : args) {
    if (a == "--home" || a == "--lib") return 0;
    if (command.empty() && !a.starts_with("--")) command = a;
  }

  const fs::path home = fs::path(vvfuzz::FuzzDir()) / "cli-home";
  const fs::path tmp = fs::path(vvfuzz::FuzzDir()) / "cli-tmp";
  fs::create_directories(tmp);
  std::vector<std::string> argv = {VV_VVHOST_PATH};
  // services and class run on no home; every other command on this one.
  if (command != "services" && command != "class") argv.insert(argv.end(), {"--home", home.string()});
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  std::string tmpdir = "TMPDIR=" + tmp.string();
  std::string asan = "ASAN_OPTIONS=abort_on_error=1:detect_leaks=1";
  std::string ubsan = "UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1";
  std::vector<char*> env = {tmpdir.data(), asan.data(), ubsan.data(), nullptr};

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  const std::string out = vvfuzz::FuzzDir() + "/cli.out";
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, cargv[0], &files, nullptr, cargv.data(), env.data());
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) vvfuzz::Fail("vvhost cannot be started");
  const bool ended = WaitEnded(pid);
  if (!ended) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  std::error_code ec;
  fs::remove_all(home, ec);
  for (const auto& left : fs::directory_iterator(tmp, ec)) fs::remove_all(left.path(), ec);

  const auto failWith = [&](const std::string& what) {
    std::ifstream in(out, std::ios::binary);
    const std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    vvfuzz::Fail(what + "; it printed:\n" + printed.substr(printed.size() > 4000 ? printed.size() - 4000 : 0));
  };
  if (!ended) failWith("vvhost still ran after 20 seconds");
  if (WIFSIGNALED(status)) failWith("vvhost ended by signal " + std::to_string(WTERMSIG(status)));
  const int code = WEXITSTATUS(status);
  if (code != 0 && code != 1 && code != 2 && code != 64) failWith("vvhost exited with " + std::to_string(code));
  return 0;
}
