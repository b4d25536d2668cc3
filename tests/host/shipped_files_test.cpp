/*
 * Installs shipped files into temporary data folders and checks what arrives, what is kept and
 * what a failure says. InstallSampleData is run on an empty folder and on one that already has
 * both files, InstallReenciphered on shipped folders that are broken in one way each. Enciphered
 * results are read back through BaseFuncs and compared with the plain samples of the source tree.
 * A separate scratch folder goes into each install, and the tests of a fresh and of a broken
 * install require it to be empty afterwards.
 */
#include "hostapp/shipped_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "hostapp/base_funcs.h"
#include "tests/common/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using vvtest::ReadFile;
using vvtest::WriteFile;

// The plain text of an enciphered file under key; empty when it does not decipher.
std::string Deciphered(const std::string& path, const std::string& key, const vvtest::TempDir& temp) {
  vv::ComPtr<vvhost::BaseFuncs> funcs = vv::Make<vvhost::BaseFuncs>();
  const std::string plain = temp.File("plain.out");
  // The samples compared with this are not expected to be empty, so a failed decipher shows up as
  // a difference in text.
  if (!funcs->DecryptFile(path, plain, key, 0)) return "";
  std::string text = ReadFile(plain);
  // The plain copy has to go, because the caller next requires this same folder to be empty.
  fs::remove(plain);
  return text;
}

// The install and Deciphered are both given this key, so matching text shows the file was
// enciphered under it.
constexpr const char* kHomeKey = "the home's own file key";

TEST(ShippedFilesTest, FreshDataFolder_TakesTheCatalogueAsShippedAndTheFillModesUnderItsOwnKey) {
  vvtest::TempDir data, temp;
  // Folder and file name are joined by plain concatenation, so the slash at the end is needed.
  const std::string dir = data.Path().string() + "/";
  std::string error;
  ASSERT_TRUE(vvhost::InstallSampleData(dir, kHomeKey, temp.Path().string(), error)) << error;

  const std::string source = std::string(VV_SOURCE_DIR) + "/hostapp/samples/";
  // The catalogue is compared byte for byte as it lies; only the fill modes need deciphering
  // first.
  EXPECT_EQ(ReadFile(dir + vvhost::kSampleHelpCatalogue), ReadFile(source + "OnLineHelps.xml"));
  EXPECT_EQ(Deciphered(dir + vvhost::kSampleFillModes, kHomeKey, temp), ReadFile(source + "RepFillMode.xml"));
  // Nothing plain or half-written stays behind.
  EXPECT_TRUE(fs::is_empty(temp.Path()));
  for (const auto& entry : fs::directory_iterator(data.Path()))
    EXPECT_TRUE(entry.path().filename() == vvhost::kSampleHelpCatalogue ||
                entry.path().filename() == vvhost::kSampleFillModes)
        << entry.path();
}

TEST(ShippedFilesTest, DataFolderWithFilesOfItsOwn_KeepsThem) {
  vvtest::TempDir data, temp;
  const std::string dir = data.Path().string() + "/";
  WriteFile(dir + vvhost::kSampleHelpCatalogue, "<OnLineHelps/>");
  // This text is not enciphered at all. The install must still succeed and leave it alone, so an
  // existing file need not decipher under the home's key.
  WriteFile(dir + vvhost::kSampleFillModes, "the home's own configuration");
  std::string error;
  ASSERT_TRUE(vvhost::InstallSampleData(dir, kHomeKey, temp.Path().string(), error)) << error;
  EXPECT_EQ(ReadFile(dir + vvhost::kSampleHelpCatalogue), "<OnLineHelps/>");
  EXPECT_EQ(ReadFile(dir + vvhost::kSampleFillModes), "the home's own configuration");
}

// A shipped folder that cannot be taken: the target stays without the file, and
// the reason names what was wrong, a file that cannot be read with the system's word.
TEST(ShippedFilesTest, BrokenShippedFolder_InstallsNothingAndSaysWhy) {
  enum class KeyFile { kMissing, kUnreadable, kText };
  struct Case {
    const char* name;
    KeyFile keyFile;
    const char* keyFileText;  // for kText
    bool sourceShipped;
    // The error must begin with reason, while systemWord may stand anywhere in it.
    const char* reason;
    const char* systemWord;  // null: none expected
  };
  const Case cases[] = {
      {"no key file", KeyFile::kMissing, nullptr, true, "no key for the shipped files: ", "No such file or directory"},
      // A folder in the key file's place cannot be read, by any user (root included).
      {"key file unreadable", KeyFile::kUnreadable, nullptr, true, "no key for the shipped files: ",
       "Is a directory"},
      {"empty key file", KeyFile::kText, "\n", true, "no key for the shipped files in ", nullptr},
      {"file not shipped", KeyFile::kText, "build key\n", false, "cannot decipher ", "does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // New folders for each case, so no key file or F.dat carries over to the next.
    vvtest::TempDir source, target, temp;
    const std::string from = source.Path().string() + "/";
    const std::string to = target.Path().string() + "/";
    std::string error;
    WriteFile(from + "plain.xml", "<RepFillModeConfig/>");
    if (c.sourceShipped) {
      // F.dat itself is sound here, which leaves the key file as the only cause of failure in the
      // first three cases.
      ASSERT_TRUE(vvhost::EncryptFile(from + "plain.xml", from + "F.dat", "build key", error)) << error;
    }
    if (c.keyFile == KeyFile::kText) WriteFile(from + "build.key", c.keyFileText);
    if (c.keyFile == KeyFile::kUnreadable) fs::create_directory(from + "build.key");
    const char* names[] = {"F.dat"};
    EXPECT_FALSE(vvhost::InstallReenciphered(from, "build.key", names, to, kHomeKey, temp.Path().string(), error));
    EXPECT_EQ(error.rfind(c.reason, 0), 0u) << error;
    if (c.systemWord) {
      EXPECT_NE(error.find(c.systemWord), std::string::npos) << error;
    }
    // from is this case's own temporary path, so the message must name the actual place and not
    // just the kind of failure.
    EXPECT_NE(error.find(from), std::string::npos) << "the file is named: " << error;
    EXPECT_FALSE(fs::exists(to + "F.dat"));
    EXPECT_TRUE(fs::is_empty(temp.Path()));
  }
}

}  // namespace
