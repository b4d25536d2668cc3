// vvhost's session: the library loaded beside the project's host, the home the
// command works on, and what the commands of every group share (the services made
// from the loaded library, the media files, the sample bureau's answers, the home's
// upgrade and what the host saw of a road). vvhost reaches the library only
// through its exports and the services they give.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "frame/com.h"
#include "frame/host/dkdj_mgr_intf.h"
#include "frame/scope.h"
#include "hostapp/home.h"
#include "hostapp/host.h"
#include "hostapp/loader.h"
#include "hostapp/program_paths.h"
#include "hostapp/progress_views.h"

namespace vvhost::cli {

using Args = std::vector<std::string>;

// The region the sample platform and portal run in for the roads that ask for one.
inline constexpr const char* kSampleRegion = "310101";

// What the command line gives: the library, the home, the command and its arguments.
struct Options {
  std::string lib = DefaultLibraryPath();
  std::string home;
  std::string command;
  Args args;
};

// The library loaded beside the host and started as the client starts it.
struct Session {
  Host host;
  Loader loader{host};
  std::unique_ptr<Home> home;

  // The host set up on the home (held while the command runs, so that two
  // vvhosts on one home run one after the other), the sample bureau answering
  // from its world, the home's income month current. False after saying why.
  bool OpenHome(const Options& options);
  // The library loaded; a library that cannot be loaded is found before any home
  // is made for it. False after saying why.
  bool Load(const Options& options);
  void Start(const Options& options);
  void Stop();

  GlobalAccess& Global() { return host.Global(); }
};

// services and class, the commands on no home.
int Services(Session& session, const Args& args);
int Class(Session& session, const Args& args);

// A new instance of the library's service I, made by the host's factory from the
// class registered under I's service name; none with a message when it cannot be.
template <class I>
vv::ComPtr<I> CreateLibraryService(Session& session) {
  const std::string name = I::kIID.ToString();
  vv::ComPtr<vv::IInterface> made;
  vv::ComPtr<I> service;
  if (session.host.Factory().CreateService(name, I::kIID, made)) service = made.As<I>();
  if (!service) std::fprintf(stderr, "vvhost: the library did not create the service %s\n", name.c_str());
  return service;
}

// words joined with ", ".
std::string CommaList(const std::vector<std::string>& words);

// The value after the option name in args ("" when absent); false when the option
// is given without a value.
bool OptionValue(const Args& args, const char* name, std::string& value);

// True when the sample bureau has the answer name of code under dir: its folders
// (the file bureau), or its "<name>.json" files (the JSON bureau, json true);
// else says which it has.
bool KnownSampleAnswer(const std::string& code, const std::string& name, const std::string& dir, bool json);

// The host's own reason beside the library's text, as the line "host: ...", when
// the host knows one the library did not pass on; else nothing.
std::string HostReasonLine(const std::string& hostReason, const std::string& libraryText);
void PrintHostReason(const std::string& hostReason, const std::string& libraryText);

// The debugger's log lines ("log: ..."), the warnings only or every log line.
void PrintLogLines(Session& session, bool warningsOnly);

// What the host saw of a road once ForgetHostRecords went before it: the user
// settings written, the usage statistics recorded and each request the JSON
// bureau kept, as it was kept.
void ForgetHostRecords(Session& session);
void PrintKeptRequests(Session& session);
void PrintHostRecords(Session& session);

// A road's progress bar: on standard error with every road's progress, told Done
// once the library's call has returned.
vv::ComPtr<TerminalProgressView> ProgressBar();

// The media file FILE taken into the home at dst, as every command that reads one
// takes it: a file under the build's key (the sample the build makes) is moved to
// the home's key, a file under the home's key is taken as it is. False with the
// reason in error.
bool TakeMediaFile(GlobalAccess& global, const std::string& file, const std::string& dst, std::string& error);
// A copy of the media file FILE in the home's temporary folder, removed with
// copy; "" after saying why it cannot be taken.
std::string TakeMediaCopy(GlobalAccess& global, const std::string& file, vv::TempPath& copy);

// The sample upgrade scripts put into the home's upgrade folder when it lacks
// them; False after saying why.
bool InstallUpgradeScripts(Session& session);
// ExecuteDBUpgrade of manager on the home's database; False with the lines that
// say why (the library's text and the host's reason) in said.
bool ExecuteUpgrade(Session& session, vv::IDKDJManager& manager, std::string& said);
// The home's database brought up to the library's version (scripts and the
// one-time repair) before a road that writes the tables the repair completes;
// False after saying why.
bool UpgradeHome(Session& session);

}  // namespace vvhost::cli
