#include "frame/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "frame/frame_state.h"
#include "platform/platform.h"

extern char** environ;

namespace vv {

namespace {

// The children started here and not yet reaped, in the frame's state. The host may
// reap children of its own; a pid it took (ECHILD) is simply forgotten.
struct StartedChildren {
  std::mutex mutex;
  std::vector<pid_t> pids;
  size_t count = 0;  // every start, reaped or not
  // At unload the ended children are reaped; those still running are left to the
  // host, whose children they are.
  ~StartedChildren() {
    for (pid_t pid : pids) {
      int status = 0;
      waitpid(pid, &status, WNOHANG);
    }
  }
};

void ReapEnded() {
  StartedChildren& started = FrameOwned<StartedChildren>();
  std::lock_guard<std::mutex> lock(started.mutex);
  std::erase_if(started.pids, [](pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) != 0;
  });
}

// posix_spawn's attributes and file actions, destroyed on every path.
struct SpawnSetup {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  SpawnSetup() {
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

bool StartProgram(const std::string& program, const std::vector<std::string>& args, std::string& error) {
  ReapEnded();
  std::vector<std::string> texts;
  texts.reserve(args.size() + 1);
  texts.push_back(program);
  texts.insert(texts.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);

  SpawnSetup setup;
  // The client's blocked signals are its own business, not the program's.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&setup.attr, &none);
  posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGMASK);
  // The database and settings files of the client stay out of reach of the program.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);

  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), environ);
  if (rc != 0) {
    error = "无法启动程序" + program + "：" + std::strerror(rc);
    return false;
  }
  StartedChildren& started = FrameOwned<StartedChildren>();
  std::lock_guard<std::mutex> lock(started.mutex);
  started.pids.push_back(pid);
  ++started.count;
  return true;
}

size_t StartedProgramCount() {
  StartedChildren& started = FrameOwned<StartedChildren>();
  std::lock_guard<std::mutex> lock(started.mutex);
  return started.count;
}

std::string CommandLineParam(int index) {
  const char* param = vvp_command_param(index);
  return param ? param : "";
}

void EndOwnProcess(int exitCode) { vvp_end_process(exitCode); }

}  // namespace vv
