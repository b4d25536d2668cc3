/*
 * Runs the host's helper functions on real files: parameter strings, temporary names, file
 * encryption and unpacking of archives. The fixture gives them a temporary folder inside the
 * test's own folder, so what they write can be listed, read back and checked for its mode.
 * Refusals get as much attention as successes: the call must answer false, and in most places the
 * test also looks at lastError or at the files that must not be there. EncryptFile and ZipEntries
 * build the input that DecryptFile and UnzipFile are then given.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "frame/text/dates.h"
#include "hostapp/base_funcs.h"
#include "tests/common/temp_dir.h"
#include "tests/host/host_fixture.h"

namespace {

namespace fs = std::filesystem;

using vvtest::ModeOf;
using vvtest::ReadFile;
using vvtest::WriteFile;

class BaseFuncsTest : public ::testing::Test {
 protected:
  void SetUp() override { funcs->tempDir = dir.File("tmp"); }
  // Members are destroyed in reverse order, so funcs lets go of its object while this folder still
  // exists; keep dir declared first.
  vvtest::TempDir dir;
  vv::ComPtr<vvhost::BaseFuncs> funcs = vv::Make<vvhost::BaseFuncs>();
};

TEST_F(BaseFuncsTest, SetParam_ReplacesTheKeysValueOrAppendsAPair) {
  struct Case {
    const char* name;
    std::string params, key, value, expected;
  };
  // A pair is KEY=value with a closing semicolon, and keys match whole: DELSDYF must not hit
  // DELSDYFX. A tail without its semicolon gets one before the new pair, so "A=1" becomes
  // "A=1;B=2;" and not "A=1B=2;".
  const Case cases[] = {
      {"empty", "", "DELSDYF", "202405", "DELSDYF=202405;"},
      {"appended", "SAVETYPE=CANCELFFYF;", "DELSDYF", "202405", "SAVETYPE=CANCELFFYF;DELSDYF=202405;"},
      {"replaced", "A=1;DELSDYF=old;B=2;", "DELSDYF", "new", "A=1;DELSDYF=new;B=2;"},
      {"prefix is another key", "DELSDYFX=1;", "DELSDYF", "2", "DELSDYFX=1;DELSDYF=2;"},
      {"unterminated tail", "A=1", "B", "2", "A=1;B=2;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string params = c.params;
    // SetParam edits the string in place, hence the copy of the constant row.
    funcs->SetParam(params, c.key, c.value);
    EXPECT_EQ(params, c.expected);
    EXPECT_EQ(funcs->GetParam(params, c.key), c.value);
  }
}

TEST_F(BaseFuncsTest, FormatDate_UsesTheFixedFormat) {
  // MM pads the month to two digits, so 5 becomes 05, and the Chinese characters between the
  // fields pass through unchanged.
  EXPECT_EQ(funcs->FormatDate("yyyy年MM月", vv::EncodeDate(2024, 5, 1)), "2024年05月");
}

TEST_F(BaseFuncsTest, TempFileNames_AreNewPathsInTheTempFolderWithTheExtension) {
  // Only the path was set in SetUp; asking for it must also make the folder, and the answer ends
  // with a slash so that a file name can be appended directly.
  const std::string folder = funcs->GetTempDir();
  EXPECT_EQ(folder, dir.File("tmp") + "/");
  EXPECT_TRUE(fs::is_directory(folder));
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    std::string path = funcs->GetTempFileName(i % 2 ? ".zip" : "");
    // rfind with position 0 can match only at the start, which makes it a test for the prefix.
    EXPECT_EQ(path.rfind(folder, 0), 0u);
    if (i % 2) {
      EXPECT_EQ(path.substr(path.size() - 4), ".zip");
    }
    // The call hands out a name and makes no file. The names must therefore differ among
    // themselves, as the set checks, since none of the earlier ones can be found on disk.
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(seen.insert(path).second) << path;
  }
}

TEST_F(BaseFuncsTest, TempFolder_WithoutOne_IsAFreshOwnerOnlyFolderRemovedWithTheHost) {
  std::string folder;
  {
    // This object gets no tempDir, so it has to make a folder itself; the end of the block
    // releases the last reference and with it the folder.
    vv::ComPtr<vvhost::BaseFuncs> own = vv::Make<vvhost::BaseFuncs>();
    folder = own->GetTempDir();
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_NE(folder.find("vvhost-"), std::string::npos) << folder;
    vv::ComPtr<vvhost::BaseFuncs> other = vv::Make<vvhost::BaseFuncs>();
    EXPECT_NE(other->GetTempDir(), folder) << "no name another one could have made first";
  }
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(ModeOf(funcs->GetTempDir()), 0700u) << "a named folder is made the owner's too";
}

TEST_F(BaseFuncsTest, WrittenFiles_AreOwnerOnlyAndFailuresSayWhatFailed) {
  const std::string plain = dir.File("plain.txt"), enc = dir.File("enc.dat"), out = funcs->GetTempFileName(".txt");
  WriteFile(plain, "secret rows");
  std::string error;
  ASSERT_TRUE(vvhost::EncryptFile(plain, enc, "host key", error)) << error;
  EXPECT_EQ(ModeOf(enc), 0600u);
  ASSERT_TRUE(funcs->DecryptFile(enc, out, "host key", 0)) << funcs->lastError;
  EXPECT_EQ(ModeOf(out), 0600u);
  for (const auto& entry : fs::directory_iterator(dir.File("tmp")))
    EXPECT_EQ(entry.path().string(), out) << "no partial file stays";

  EXPECT_FALSE(funcs->DecryptFile(dir.File("none.dat"), out, "host key", 0));
  EXPECT_EQ(funcs->lastError, dir.File("none.dat") + " does not exist");
  EXPECT_FALSE(funcs->DecryptFile(enc, dir.File("no folder/out.txt"), "host key", 0));
  // Only the start is compared, because the reason after the colon is the system's and may vary.
  EXPECT_EQ(funcs->lastError.rfind("cannot write " + dir.File("no folder/out.txt") + ": ", 0), 0u) << funcs->lastError;
  EXPECT_FALSE(vvhost::EncryptFile(dir.File("none.txt"), enc, "host key", error));
  EXPECT_EQ(error, dir.File("none.txt") + " does not exist");
}

TEST_F(BaseFuncsTest, EncryptedFile_DecryptsWithItsKeyOnly) {
  const std::string plain = dir.File("plain.txt"), enc = dir.File("enc.dat"), out = dir.File("out.txt");
  WriteFile(plain, "PRAGMA cache_size=4000;\nPRAGMA temp_store=MEMORY;\n");
  std::string error;
  ASSERT_TRUE(vvhost::EncryptFile(plain, enc, "host key", error)) << error;
  EXPECT_NE(ReadFile(enc).find("PRAGMA"), 0u);

  ASSERT_TRUE(funcs->DecryptFile(enc, out, "host key", 0)) << funcs->lastError;
  EXPECT_EQ(ReadFile(out), ReadFile(plain));

  struct Case {
    const char* name;
    std::string src, key;
  };
  // Ten bytes are fewer than a 16-byte initialization vector alone, so no key can make sense of
  // them.
  WriteFile(dir.File("short.dat"), "0123456789");
  const Case refused[] = {
      {"wrong key", enc, "other key"},
      {"empty key", enc, ""},
      {"missing file", dir.File("none.dat"), "host key"},
      {"too short", dir.File("short.dat"), "host key"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(funcs->DecryptFile(c.src, out, c.key, 0));
    // The successful decryption above left a file at out, so the first refusal must also remove
    // the earlier output; a caller never finds old text after a failure.
    EXPECT_FALSE(fs::exists(out));
  }
  EXPECT_FALSE(vvhost::EncryptFile(plain, dir.File("x.dat"), "", error));
}

TEST_F(BaseFuncsTest, EncryptedFile_AnyOtherKeyIsRefusedEveryTime) {
  // Padding alone lets about one wrong key in 256 through: a few hundred keys
  // show that the file's own check is what refuses them.
  const std::string plain = dir.File("plain.txt"), enc = dir.File("enc.dat"), out = dir.File("out.txt");
  WriteFile(plain, "CREATE INDEX IF NOT EXISTS SBZB_SDYF ON SBZB (SDYF)\n");
  std::string error;
  ASSERT_TRUE(vvhost::EncryptFile(plain, enc, "host key", error)) << error;
  // With padding as the only check, two or three of these 600 keys would be expected to get
  // through (600 / 256 is about 2.3).
  for (int i = 0; i < 600; ++i) {
    const std::string key = "other key " + std::to_string(i);
    ASSERT_FALSE(funcs->DecryptFile(enc, out, key, 0)) << key;
    ASSERT_EQ(funcs->lastError, "wrong key or damaged file");
    ASSERT_FALSE(fs::exists(out));
  }
}

TEST_F(BaseFuncsTest, EncryptedFile_AChangedOrMissingByteAnywhereIsRefused) {
  const std::string plain = dir.File("plain.txt"), enc = dir.File("enc.dat"), out = dir.File("out.txt");
  WriteFile(plain, "PRAGMA cache_size=4000;\n");
  std::string error;
  ASSERT_TRUE(vvhost::EncryptFile(plain, enc, "host key", error)) << error;
  const std::string sealed = ReadFile(enc);
  const std::string damaged = dir.File("damaged.dat");
  // Each position is tried in two ways: its lowest bit is flipped, then the file is cut just
  // before it. The cuts run from an empty file to one that lacks only its last byte, and none may
  // pass as a file of the earlier layout either.
  for (size_t at = 0; at < sealed.size(); ++at) {
    std::string bytes = sealed;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    WriteFile(damaged, bytes);
    ASSERT_FALSE(funcs->DecryptFile(damaged, out, "host key", 0)) << "byte " << at << " changed";
    WriteFile(damaged, sealed.substr(0, at));
    ASSERT_FALSE(funcs->DecryptFile(damaged, out, "host key", 0)) << "cut after " << at << " bytes";
    ASSERT_FALSE(fs::exists(out));
  }
  WriteFile(damaged, sealed + "x");
  EXPECT_FALSE(funcs->DecryptFile(damaged, out, "host key", 0)) << "a byte added";
}

TEST_F(BaseFuncsTest, FileOfTheEarlierLayout_IsStillReadWithItsKey) {
  // An IV, then AES-256-CBC with PKCS#7 padding under the SHA-256 digest of the key
  // text: what homes made before hold.
  const std::string text = "PRAGMA temp_store=MEMORY;\n";
  unsigned char key[32], iv[16];
  unsigned int n = 0;
  // The 8 is the length of "host key" without its closing zero; counting that in would give
  // another digest and so another key.
  ASSERT_EQ(EVP_Digest("host key", 8, key, &n, EVP_sha256(), nullptr), 1);
  // Any fixed vector will do, as it is stored in front of the cipher text; the values run from 0
  // to 105 and fit a byte.
  for (unsigned char i = 0; i < sizeof iv; ++i) iv[i] = static_cast<unsigned char>(i * 7);
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  // Padding adds between 1 and 16 bytes, so one extra block is always enough room: the 26 bytes of
  // text become 32.
  std::string cipher(text.size() + 16, '\0');
  int n1 = 0, n2 = 0;
  auto* o = reinterpret_cast<unsigned char*>(cipher.data());
  ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key, iv), 1);
  ASSERT_EQ(EVP_EncryptUpdate(ctx.get(), o, &n1, reinterpret_cast<const unsigned char*>(text.data()),
                              static_cast<int>(text.size())),
            1);
  // The final call writes the padded last block behind what the update wrote; n1 and n2 are 16
  // each, and their sum trims the buffer.
  ASSERT_EQ(EVP_EncryptFinal_ex(ctx.get(), o + n1, &n2), 1);
  cipher.resize(static_cast<size_t>(n1 + n2));
  const std::string earlier = dir.File("earlier.dat"), out = dir.File("out.txt");
  WriteFile(earlier, std::string(reinterpret_cast<const char*>(iv), sizeof iv) + cipher);

  ASSERT_TRUE(funcs->DecryptFile(earlier, out, "host key", 0)) << funcs->lastError;
  EXPECT_EQ(ReadFile(out), text);
  WriteFile(earlier, std::string(reinterpret_cast<const char*>(iv), sizeof iv) + cipher.substr(0, 16));
  EXPECT_FALSE(funcs->DecryptFile(earlier, out, "host key", 0)) << "cut inside its padding";
}

TEST_F(BaseFuncsTest, Unzip_WritesEveryEntryAndListsTheFullPaths) {
  const std::string zip = dir.File("a.zip");
  std::string error;
  ASSERT_TRUE(vvhost::ZipEntries(zip, {{"qyxgxx.xml", "<a/>"}, {"sub/tfdw.xml", "<b/>"}}, error)) << error;
  const std::string target = dir.File("out");
  std::string list;
  ASSERT_TRUE(funcs->UnzipFile(zip, target, list)) << funcs->lastError;
  // One path a line in the order of the archive, each closed by a line feed; the folder sub had to
  // be made on the way.
  EXPECT_EQ(list, target + "/qyxgxx.xml\n" + target + "/sub/tfdw.xml\n");
  EXPECT_EQ(ReadFile(target + "/sub/tfdw.xml"), "<b/>");

  funcs->listDotEntries = true;
  ASSERT_TRUE(funcs->UnzipFile(zip, target, list));
  // The two dot entries must open the list, which also shows that a second call replaces the old
  // list instead of adding to it.
  EXPECT_EQ(list.rfind(target + "/.\n" + target + "/..\n", 0), 0u);
}

// A small archive whose entry unpacks to more than the host holds in memory is
// refused before the entry is read; an entry of exactly the bound is unpacked.
TEST_F(BaseFuncsTest, Unzip_RefusesAnEntryLargerThanTheBound) {
  // A lowered bound lets a few kilobytes stand for a huge entry: 4096 bytes just pass and 4097 do
  // not.
  funcs->maxEntryBytes = 4096;
  const std::string zip = dir.File("big.zip");
  std::string error, list;
  ASSERT_TRUE(vvhost::ZipEntries(zip, {{"small.xml", std::string(4096, 'a')}, {"big.xml", std::string(4097, 'a')}},
                                 error))
      << error;
  EXPECT_FALSE(funcs->UnzipFile(zip, dir.File("out"), list));
  EXPECT_EQ(funcs->lastError, "entry big.xml is larger than the 4096 bytes the host unpacks");
  // Entries are written as they come, so those before the refused one stay on disk; a false answer
  // does not mean an untouched folder.
  EXPECT_TRUE(fs::exists(dir.File("out/small.xml")));
  EXPECT_FALSE(fs::exists(dir.File("out/big.xml")));
  EXPECT_GE(vvhost::BaseFuncs::kMaxEntryBytes, uint64_t{16} << 20) << "well above any rule file or archive";
}

TEST_F(BaseFuncsTest, Unzip_RefusesEntriesThatLeaveTheFolderAndNonArchives) {
  struct Case {
    const char* name;
    std::string entry, reason;
  };
  const Case cases[] = {
      {"leaves the folder", "../escaped.txt", "entry leaves the folder: ../escaped.txt"},
      {"name of 1024 bytes", std::string(1024, 'n'), "entry name too long"},
      {"name far longer than any buffer", std::string(5000, 'n'), "entry name too long"},
  };
  std::string error, list;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string zip = dir.File("evil.zip");
    // Takes away the archive of the row before, so that the next one is built from nothing.
    fs::remove(zip);
    ASSERT_TRUE(vvhost::ZipEntries(zip, {{c.entry, "x"}}, error)) << error;
    EXPECT_FALSE(funcs->UnzipFile(zip, dir.File("out"), list));
    EXPECT_EQ(funcs->lastError, c.reason);
    EXPECT_EQ(list, "");
  }
  // From the folder out, "../escaped.txt" would land here, one level up.
  EXPECT_FALSE(fs::exists(dir.File("escaped.txt")));

  // The longest name that fits is still read whole.
  const std::string zip = dir.File("long.zip");
  // Four folders of 200 letters with their slashes make 804 bytes, and 219 more give 1023, one
  // below the refused 1024. The name is split up because common file systems allow at most 255
  // bytes for a single segment.
  const std::string longest(200, 'd');
  const std::string entry = longest + "/" + longest + "/" + longest + "/" + longest + "/" + std::string(219, 'f');
  ASSERT_EQ(entry.size(), 1023u);
  ASSERT_TRUE(vvhost::ZipEntries(zip, {{entry, "x"}}, error)) << error;
  ASSERT_TRUE(funcs->UnzipFile(zip, dir.File("out"), list)) << funcs->lastError;
  EXPECT_EQ(list, dir.File("out") + "/" + entry + "\n");

  WriteFile(dir.File("plain.zip"), "not a zip");
  EXPECT_FALSE(funcs->UnzipFile(dir.File("plain.zip"), dir.File("out"), list));
}

}  // namespace
