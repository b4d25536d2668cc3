// vvhost: the project's own host program. It loads the service library beside a
// host of its own and drives one road of it.
//
//   vvhost [--lib PATH] [--home DIR] COMMAND [ARGS]
//
// Exit codes: 0 done, 1 the road answered a failure, 2 the library could not be
// loaded, 64 a wrong command line.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hostapp/host.h"
#include "hostapp/loader.h"

namespace {

struct Options {
  std::string lib = VV_LIBRARY_PATH;
  std::string home;
  std::string command;
  std::vector<std::string> args;
};

int Usage() {
  std::fprintf(stderr,
               "usage: vvhost [--lib PATH] [--home DIR] COMMAND [ARGS]\n"
               "commands:\n"
               "  services     register the services, list and create each, then end them\n"
               "  class NAME   print the class registered under NAME\n");
  return 64;
}

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "--lib" || a == "--home") && i + 1 < argc) {
      (a == "--lib" ? o.lib : o.home) = argv[++i];
    } else if (o.command.empty()) {
      o.command = a;
    } else {
      o.args.push_back(a);
    }
  }
  return !o.command.empty();
}

// The library loaded beside the host and started as the client starts it.
struct Session {
  vvhost::Host host;
  vvhost::Loader loader{host};

  bool Start(const Options& o) {
    host.Install();
    if (!loader.Load(o.lib)) {
      std::fprintf(stderr, "vvhost: %s\n", loader.Error().c_str());
      return false;
    }
    loader.SetAppHandle(1);
    loader.ServicesInit("SERVICEDLL=" + o.lib + ";");
    return true;
  }
  void Stop() {
    loader.ServicesFinal();
    loader.Unload();
  }
};

int Services(Session& s) {
  vvhost::NamedClassList* registry = nullptr;
  for (const auto& list : s.host.Factory().Lists().ClassLists()) registry = list.get();
  int failures = 0;
  for (int i = 0; registry && i < registry->Count(); ++i) {
    const std::string& name = registry->Name(i);
    const vv::ClassRef* cls = registry->GetClass(i);
    vv::ComPtr<vv::IInterface> instance;
    vv::Guid iid;
    bool made = cls && cls->create && vv::TryParseGuid(name, iid) &&
                s.host.Factory().CreateService(name, iid, instance);
    std::printf("%s %s %s\n", name.c_str(), cls ? cls->className : "?", made ? "created" : "NOT CREATED");
    if (!made) ++failures;
  }
  std::printf("%d service(s) registered\n", registry ? registry->Count() : 0);
  return failures ? 1 : 0;
}

int Class(Session& s, const std::string& name) {
  std::string err;
  const vv::ClassRef* cls = s.loader.GetServiceClass(name, err);
  if (cls) {
    std::printf("%s\n", cls->className);
    return 0;
  }
  std::printf("%s\n", err.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, o)) return Usage();
  if (o.command != "services" && o.command != "class") return Usage();
  if (o.command == "class" && o.args.size() != 1) return Usage();

  Session s;
  if (!s.Start(o)) return 2;
  int rc = o.command == "services" ? Services(s) : Class(s, o.args[0]);
  s.Stop();
  return rc;
}
