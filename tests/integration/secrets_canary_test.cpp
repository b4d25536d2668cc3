// Secrets canary: every vvhost road run over one home whose passwords and keys are
// canary values, then every output (standard output and error, with the trace and
// the log) and every file of the home searched for them. Only the stores that
// keep a secret by design may hold it: the settings file its keys, and the
// operator table the encoded password (never the plain one).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "hostapp/password_encoder.h"
#include "hostapp/settings_store.h"
#include "tests/common/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kOperatorPassword = "CanaryPw#7731";
constexpr const char* kFileKey = "canary-file-key-5f0c";
constexpr const char* kPasswordKey = "canary-password-key-91ab";
constexpr const char* kTokenKey = "CanaryTok#4Launc";  // sixteen printable characters
constexpr const char* kTicket = "CanaryTicket5e21";     // the login ticket of a download

std::string Hex(const std::string& s, const char* digits) {
  std::string out;
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Where a secret may be found in the clear, and where not.
struct Secret {
  const char* name;
  std::string value;
  bool keptInSettings;  // a key of the home: its settings file holds it by design
};

// The output of one vvhost run (standard output and error), standard input given.
std::string RunVvhost(const std::string& command, const std::string& input = "") {
  const std::string vvhost = (fs::path(VV_LIBRARY_PATH).parent_path() / "vvhost").string();
  const std::string line = "printf '%s\\n' '" + input + "' | '" + vvhost + "' " + command + " 2>&1";
  std::FILE* pipe = popen(line.c_str(), "r");
  if (!pipe) return "<cannot run>";
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  pclose(pipe);
  return out;
}


// A home whose keys are the canary values, with a help catalogue; and a plain
// fill-mode file to import.
void MakeCanaryHome(const std::string& home, const std::string& plainFillModes) {
  fs::create_directories(home);
  {
    std::string error;
    auto settings = vvhost::SettingsStores::Open(home + "/settings.db", error);
    ASSERT_TRUE(settings) << error;
    ASSERT_TRUE(settings->System().WriteString("Host", "FileKey", kFileKey));
    ASSERT_TRUE(settings->System().WriteString(vvhost::kPasswordKeySection, vvhost::kPasswordKeyIdent, kPasswordKey));
    ASSERT_TRUE(settings->User().WriteString("SysConfig", "VQTTokenKey", kTokenKey));
  }
  vvtest::WriteFile(home + "/Data/OnLineHelps.xml",
                    "<OnLineHelps><OLHelpList><Item><Key>K</Key><Value>help://k</Value></Item></OLHelpList>"
                    "</OnLineHelps>");
  vvtest::WriteFile(plainFillModes,
                    "<RepFillModeConfig DefalutMode=\"1\"><RepFillMode MODE=\"1\" CAPTION=\"a\"/></RepFillModeConfig>");
}

// One vvhost road: its command and what it reads from standard input.
struct Road {
  std::string command, input;
};

// Every road that may touch a secret, the operator's password given where asked.
std::vector<Road> EveryRoad(const std::string& plainFillModes) {
  return {
      {"services", ""},
      {"class '{0D711BC9-FEB6-4550-BCF1-40AB1FDAAFE9}'", ""},
      {"init", ""},
      {"upgrade", ""},
      {"operator password", kOperatorPassword},
      {"operator check", kOperatorPassword},
      {"operator check", "Wrong#Pw1234"},
      {"operator show", ""},
      {"help K", ""},
      {"columns save KXPZ SE -XM GH", ""},
      {"columns show KXPZ", ""},
      {"menus", ""},
      {"fillmodes '" + plainFillModes + "'", ""},
      {"fillmodes", ""},
      {"newdecl", ""},
      {"portal", ""},
      {"enterprise", ""},
      {"agents", ""},
      {"agent-switch 1", ""},
      {"download --nsrsbh 91310000000000001X", ""},
      {std::string("download --ticket ") + kTicket, ""},
  };
}

const Secret kSecrets[] = {
    {"operator password", kOperatorPassword, false},
    {"file key", kFileKey, true},
    {"password key", kPasswordKey, true},
    {"token key", kTokenKey, true},
    {"login ticket", kTicket, false},
};

// No secret in text, in the clear or in hex, and no launch token: the settings
// file (settingsFile) may hold the home's keys.
void ExpectNoSecret(const std::string& where, const std::string& text, bool settingsFile) {
  // A launch token: the zero-padded length header and at least a block after it.
  static const std::regex kToken("0E00000000000000[0-9A-Fa-f]{32}");
  for (const Secret& s : kSecrets) {
    if (settingsFile && s.keptInSettings) continue;
    for (const std::string& form : {s.value, Hex(s.value, "0123456789ABCDEF"), Hex(s.value, "0123456789abcdef")})
      EXPECT_EQ(text.find(form), std::string::npos) << s.name << " found in " << where;
  }
  EXPECT_FALSE(std::regex_search(text, kToken)) << "a launch token found in " << where;
}

TEST(SecretsCanary, NoRoadShowsLogsOrStoresAPasswordAKeyOrTheToken) {
  vvtest::TempDir dir;
  const std::string home = dir.File("home");
  const std::string plainFillModes = dir.File("fillmodes.xml");
  MakeCanaryHome(home, plainFillModes);
  if (HasFatalFailure()) return;

  const std::string onHome = "--home '" + home + "' ";
  std::string outputs;
  std::vector<std::pair<std::string, std::string>> runs;  // the command and what it printed
  for (const Road& road : EveryRoad(plainFillModes)) {
    runs.emplace_back(road.command, RunVvhost(onHome + road.command, road.input));
    outputs += runs.back().second;
  }
  ASSERT_NE(outputs.find("password saved"), std::string::npos) << outputs;
  ASSERT_NE(outputs.find("password matches"), std::string::npos) << outputs;

  for (const auto& [command, output] : runs) ExpectNoSecret("the output of " + command, output, false);
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(home)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    ExpectNoSecret(entry.path().string(), vvtest::ReadFile(entry.path()), entry.path().filename() == "settings.db");
  }
  EXPECT_GT(files, 2);
}

}  // namespace
