// The shared company file on a real home: the index of installations, their
// sections, the new-declaration edition's two sections, what other installations
// wrote kept byte for byte, and what may not be written.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>

#include "company/company_ini.h"
#include "frame/text/file_text.h"
#include "hostapp/home.h"
#include "support/ini.h"
#include "tests/company/company_fixture.h"
#include "tests/common/temp_dir.h"

namespace {

using vv::ComPtr;

class CompanyIniTest : public vvtest::CompanyTest {
 protected:
  bool WithManager() const override { return false; }
  void SetUp() override {
    CompanyTest::SetUp();
    if (HasFatalFailure()) return;
    company = host().Global().kjywrManager->AddCompany(7, "91330200MA2", "甲公司");
    company->SetDJXH("10013302000012345");
  }

  vvhost::SubAppInfo& subApp() { return *host().Global().subAppInfo; }
  std::string IniPath() { return subApp().commonDir + vv::kCommonCompanyFile; }
  std::string IniText() { return vv::LoadStringFromFile(IniPath()); }
  // The value written for company, with its time replaced by "T".
  static std::string Masked(const std::string& text) {
    static const std::regex time("TIME=\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}");
    return std::regex_replace(text, time, "TIME=T");
  }
  bool LoggedFailure() { return Logged("[TDKDJCompanyManager.WriteQYXXToCommonFile]"); }

  ComPtr<vv::IKjywrInfo> company;
};

TEST_F(CompanyIniTest, FirstLogin_WritesTheIndexAndTheInstallationsSection) {
  // Starting with no file, the index section gets key 1 with this installation's folder, and that
  // key's name is the section holding the company's line. A new file is written with CRLF line
  // ends.
  ASSERT_TRUE(vv::WriteQYXXToCommonFile(company.get()));
  EXPECT_EQ(Masked(IniText()), "[EPPortalPath_GS]\r\nEPPortalPath_GS1=" + subApp().clientDir +
                                   "\r\n[EPPortalPath_GS1]\r\n91330200MA2=DJXH=10013302000012345;TIME=T\r\n");
}

TEST_F(CompanyIniTest, Editions_ChooseTheirSections) {
  struct Case {
    const char* name;
    bool vqt, vqt2;
    int bureau;
    const char* section;
  } cases[] = {
      {"new-declaration, national", true, false, 1, "VQT_GS"},
      {"new-declaration 2, local", false, true, 2, "VQT_DS"},
      {"other edition, local", false, false, 3, "EPPortalPath_DS1"},
  };
  // Bureau 1 leads to the GS sections, 2 and 3 to the DS ones. The VQT sections have no number,
  // while the other edition's section carries the one its index gave.
  for (const Case& c : cases) {
    // Removed so that every edition starts from no file and the index begins again at 1.
    std::filesystem::remove(IniPath());
    platform().SetVQT(c.vqt, c.vqt2);
    platform().SetTaxBureau(c.bureau);
    ASSERT_TRUE(vv::WriteQYXXToCommonFile(company.get())) << c.name;
    vv::IniText ini(IniText());
    // A missing line reads as the empty text, which fails the comparison with the case's name.
    EXPECT_EQ(Masked(ini.Read(c.section, "91330200MA2").value_or("")), "DJXH=10013302000012345;TIME=T") << c.name;
  }
}

TEST_F(CompanyIniTest, OtherInstallations_KeptByteForByteAndTheirFoldersMatchedExactly) {
  const std::string dir = subApp().clientDir;  // ends in '/'
  const std::string others =
      "; written elsewhere\n[EPPortalPath_GS]\nEPPortalPath_GS1=/opt/other/\nEPPortalPath_GS3=" +
      dir.substr(0, dir.size() - 1) + "\n[EPPortalPath_GS1]\nX=DJXH=1;TIME=2020-01-01 00:00:00\n";
  vv::SaveStringToFile(others, IniPath());
  ASSERT_TRUE(vv::WriteQYXXToCommonFile(company.get()));
  // The stored folder without its separator is this installation's: GS3 is used.
  const std::string text = IniText();
  // The old text must be an exact prefix of the new one, its comment line and line ends included.
  EXPECT_EQ(text.substr(0, others.size()), others);
  // The new section goes to the end and follows the file's own LF line ends, unlike a new file
  // with its CRLF.
  EXPECT_EQ(Masked(text.substr(others.size())), "[EPPortalPath_GS3]\n91330200MA2=DJXH=10013302000012345;TIME=T\n");
}

// Matching ignores a missing final separator but not letter case. A gap is not filled: with I1 and
// I3 taken, a new folder gets I4, so no number between existing ones is handed out.
TEST_F(CompanyIniTest, FindInstallPathKey_NewFolderTakesTheFirstFreeNumber) {
  struct Case {
    const char* name;
    const char* text;
    const char* folder;
    const char* key;
    const char* stored;  // the key's folder afterwards
  } cases[] = {
      {"second installation", "[I]\nI1=/a/\n", "/b/", "I2", "/b/"},
      {"gap in the keys", "[I]\nI1=/a/\nI3=/c/\n", "/b/", "I4", "/b/"},
      {"letter case differs", "[I]\nI1=/A/\n", "/a/", "I2", "/a/"},
      {"stored without separator", "[I]\nI1=/a\n", "/a/", "I1", "/a"},
      {"new folder kept as given", "", "/a", "I1", "/a"},
  };
  for (const Case& c : cases) {
    vv::IniText ini(c.text);
    EXPECT_EQ(vv::FindInstallPathKey(ini, "I", c.folder), c.key) << c.name;
    // The call changes the ini in memory: a new folder is stored under its key just as given,
    // while a folder already known keeps its stored spelling, so /a stays /a when /a/ is looked
    // up.
    EXPECT_EQ(ini.Read("I", c.key).value_or(""), c.stored) << c.name;
  }
}

TEST_F(CompanyIniTest, RepeatedLogin_OverwritesTheCompanysLine) {
  ASSERT_TRUE(vv::WriteQYXXToCommonFile(company.get()));
  // An emptied serial makes the second line differ from the first, which shows that the old value
  // was replaced; the key list shows that no second line was added.
  company->SetDJXH("");
  ASSERT_TRUE(vv::WriteQYXXToCommonFile(company.get()));
  vv::IniText ini(IniText());
  EXPECT_EQ(ini.KeyNames("EPPortalPath_GS1"), std::vector<std::string>{"91330200MA2"});
  EXPECT_EQ(Masked(ini.Read("EPPortalPath_GS1", "91330200MA2").value_or("")), "DJXH=;TIME=T");
}

TEST_F(CompanyIniTest, Refusals_LogAndWriteNothing) {
  struct Case {
    const char* name;
    const char* code;
    const char* djxh;
    const char* clientDir;  // none: the home's
  } cases[] = {
      {"LF in the code", "A\n[EPPortalPath_GS9]", "1", nullptr},
      {"= in the code", "A=B", "1", nullptr},
      {"code opening a section", "[A", "1", nullptr},
      {"code opening a comment", ";A", "1", nullptr},
      {"CR in the serial", "A", "1\rB=2", nullptr},
      // Written as "?", such text would never match again: a new key at every login.
      {"code GBK cannot hold", "A\U0001F600", "1", nullptr},
      {"client folder GBK cannot hold", "A", "1", "/opt/client\U0001F600/"},
  };
  const std::string homeClientDir = subApp().clientDir;
  for (const Case& c : cases) {
    std::filesystem::remove(IniPath());
    host().Debug().ClearLines();
    subApp().clientDir = c.clientDir ? c.clientDir : homeClientDir;
    company->SetKJYWRBM(c.code);
    company->SetDJXH(c.djxh);
    EXPECT_FALSE(vv::WriteQYXXToCommonFile(company.get())) << c.name;
    EXPECT_TRUE(LoggedFailure()) << c.name;
    EXPECT_FALSE(std::filesystem::exists(IniPath())) << c.name;
  }
}

TEST_F(CompanyIniTest, MissingCommonFolder_LogsAndWritesNothing) {
  // The folder is not made again by the write; its absence is a logged failure.
  std::filesystem::remove_all(subApp().commonDir);
  EXPECT_FALSE(vv::WriteQYXXToCommonFile(company.get()));
  EXPECT_TRUE(LoggedFailure());
  EXPECT_FALSE(std::filesystem::exists(subApp().commonDir));
}

TEST_F(CompanyIniTest, SymbolicLinkInPlaceOfTheFile_IsNotFollowed) {
  const std::string target = dir_.File("elsewhere.txt");
  vv::SaveStringToFile("untouched", target);
  // The link stands exactly where the company file belongs and points to an existing file, so a
  // write that followed it would change that file's text.
  ASSERT_EQ(symlink(target.c_str(), IniPath().c_str()), 0);
  EXPECT_FALSE(vv::WriteQYXXToCommonFile(company.get()));
  EXPECT_EQ(vv::LoadStringFromFile(target), "untouched");
  EXPECT_TRUE(LoggedFailure());
}

// A writer killed between creating its temporary and renaming it leaves
// "ZIZURCompany.ini.~PID.N" behind; the next write removes the temporaries of
// ended processes in the common folder (another file's too) and nothing else.
TEST_F(CompanyIniTest, NextWrite_RemovesTheTemporariesOfEndedWritersOnly) {
  const pid_t ended = fork();
  ASSERT_GE(ended, 0);
  if (ended == 0) _exit(0);
  ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
  const std::string dead = std::to_string(ended), alive = std::to_string(getppid());
  struct Case {
    const char* name;
    std::string file;
    bool removed;
  } cases[] = {
      {"ended writer", "ZIZURCompany.ini.~" + dead + ".0", true},
      {"ended writer, later number", "ZIZURCompany.ini.~" + dead + ".17", true},
      {"running writer", "ZIZURCompany.ini.~" + alive + ".0", false},
      {"not a number", "ZIZURCompany.ini.~" + dead + ".x", false},
      {"no number", "ZIZURCompany.ini.~" + dead + ".", false},
      {"an ended writer's temporary of another file", "Other.ini.~" + dead + ".0", true},
      {"a copy kept by hand", "ZIZURCompany.ini.bak", false},
  };
  for (const Case& c : cases) vv::SaveStringToFile("partial", subApp().commonDir + c.file);
  ASSERT_TRUE(vv::WriteQYXXToCommonFile(company.get()));
  for (const Case& c : cases)
    EXPECT_EQ(std::filesystem::exists(subApp().commonDir + c.file), !c.removed) << c.name;
  EXPECT_EQ(Masked(IniText()), "[EPPortalPath_GS]\r\nEPPortalPath_GS1=" + subApp().clientDir +
                                   "\r\n[EPPortalPath_GS1]\r\n91330200MA2=DJXH=10013302000012345;TIME=T\r\n");
}

}  // namespace
