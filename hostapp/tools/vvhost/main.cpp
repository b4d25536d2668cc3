// vvhost: the project's own host program. It loads the service library beside a
// host of its own and drives one road of it (hostapp/tools/vvhost/commands.h
// names the commands).
//
//   vvhost [--lib PATH] [--home DIR] COMMAND [ARGS]
//
// Exit codes: 0 done, 1 the road answered a failure, 2 the library could not be
// loaded, 64 a wrong command line.
//
// Everything it makes is its user's alone (umask 077): the home holds the keys,
// the password form and deciphered copies of the bureau's files. A temporary
// home is removed however the command ends, an interrupt or a termination
// included: the command runs in a child process and this one removes the home
// once the child has ended.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "frame/scope.h"
#include "hostapp/owner_files.h"
#include "hostapp/tools/vvhost/commands.h"

namespace vvhost::cli {

namespace {

// The options and the command of the command line; "" or what is wrong with it.
std::string ParseOptions(int argc, char** argv, Options& options) {
  bool homeGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--lib" || arg == "--home") {
      const std::string needs = arg + (arg == "--lib" ? " needs a path" : " needs a folder");
      if (i + 1 == argc) return needs;
      const std::string value = argv[++i];
      if (value.empty()) return needs + ", not an empty one";
      (arg == "--lib" ? options.lib : options.home) = value;
      homeGiven = homeGiven || arg == "--home";
    } else if (options.command.empty() && arg.starts_with("--")) {
      return "unknown option " + arg;
    } else if (options.command.empty()) {
      options.command = arg;
    } else {
      options.args.push_back(arg);
    }
  }
  if (options.command.empty()) return "no command given";
  if (homeGiven && (options.command == "services" || options.command == "class"))
    return options.command + " runs on no home: no --home";
  return "";
}

// The command on its home, as the user named it or as the temporary home made for it.
int RunCommand(Options& options, const Command& command) {
  Session session;
  if (!session.Load(options)) return 2;
  if (command.onHome && !session.OpenHome(options)) {
    session.loader.Unload();
    return 1;
  }
  session.Start(options);
  const int rc = command.run(session, options.args);
  session.Stop();
  return rc;
}

pid_t commandChild = 0;

// The signals that end a command early; each is passed on to the command's process.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

void PassOn(int signal) { ::kill(commandChild, signal); }

// Waits for the command's process, passing on an interrupt or a termination (a
// signal the caller ignores, as under nohup, stays ignored); its wait status.
int WaitForCommand(const sigset_t& before) {
  struct sigaction passOn {}, disposition {};
  passOn.sa_handler = &PassOn;
  for (int signal : kEndingSignals)
    if (sigaction(signal, nullptr, &disposition) == 0 && disposition.sa_handler != SIG_IGN)
      sigaction(signal, &passOn, nullptr);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  int status = 0;
  while (::waitpid(commandChild, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// The command on a fresh temporary home, removed however the command ends: it runs
// in a child process, and this one waits for it, removes the home and ends as the
// child ended.
int RunOnTemporaryHome(Options& options, const Command& command) {
  std::string error;
  const std::string dir = MakeTempFolder("vvhost-home-", error);
  if (dir.empty()) {
    std::fprintf(stderr, "vvhost: cannot make a temporary home: %s\n", error.c_str());
    return 1;
  }
  vv::TempPath madeHome(dir);
  sigset_t ending, before;
  sigemptyset(&ending);
  for (int signal : kEndingSignals) sigaddset(&ending, signal);
  // Blocked until this process passes them on, so that none ends it before the
  // child is known and leaves the home behind.
  sigprocmask(SIG_BLOCK, &ending, &before);
  std::fflush(nullptr);
  commandChild = ::fork();
  if (commandChild < 0) {
    sigprocmask(SIG_SETMASK, &before, nullptr);
    std::fprintf(stderr, "vvhost: cannot start the command: %s\n", std::strerror(errno));
    return 1;
  }
  if (commandChild == 0) {
    madeHome.Keep();
    sigprocmask(SIG_SETMASK, &before, nullptr);
    options.home = dir;
    return RunCommand(options, command);
  }
  const int status = WaitForCommand(before);
  madeHome.RemoveNow();
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  const int signal = WTERMSIG(status);
  for (int endingSignal : kEndingSignals)
    if (signal == endingSignal) {
      // Ended by the same signal, as the caller's shell expects of an interrupted command.
      std::signal(signal, SIG_DFL);
      ::raise(signal);
    }
  return 128 + signal;
}

// The command line's --home as an absolute folder, so that every file written
// for it (the shared INI file's installation folder too) names it the same way
// wherever the next command runs; "" with the reason when it cannot be made one.
std::string AbsoluteHome(const std::string& home, std::string& error) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(home, ec);
  if (ec) error = "cannot make the home " + home + " an absolute folder: " + ec.message();
  return ec ? "" : absolute.lexically_normal().string();
}

int Run(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return Usage(stdout, 0);
  Options options;
  std::string wrong = ParseOptions(argc, argv, options);
  const Command* command = wrong.empty() ? FindCommand(options.command) : nullptr;
  if (wrong.empty() && !command) wrong = "unknown command " + options.command;
  if (wrong.empty() && !command->argsFit(options.args)) wrong = "wrong arguments for " + options.command;
  if (!wrong.empty()) {
    std::fprintf(stderr, "vvhost: %s\n", wrong.c_str());
    return Usage(stderr, kWrongCommandLine);
  }
  if (!command->onHome) return RunCommand(options, *command);
  if (options.home.empty()) return RunOnTemporaryHome(options, *command);
  std::string error;
  options.home = AbsoluteHome(options.home, error);
  if (options.home.empty()) {
    std::fprintf(stderr, "vvhost: %s\n", error.c_str());
    return 1;
  }
  return RunCommand(options, *command);
}

}  // namespace

}  // namespace vvhost::cli

int main(int argc, char** argv) {
  ::umask(077);
  // No failure ends the program unexplained: whatever a road raises is said and
  // ends the command with 1.
  try {
    return vvhost::cli::Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vvhost: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "vvhost: the command ended with an unknown failure\n");
  }
  return 1;
}
