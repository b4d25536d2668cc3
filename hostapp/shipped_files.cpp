/*
 * Brings shipped files into a home that lacks them, copying the plain catalogue and changing the
 * key of enciphered files. InstallSampleData does the catalogue first and then passes the
 * enciphered names to InstallReenciphered, which reads the source key once and handles the files
 * one by one. Both stop at the first failure with the reason in error, and files put in place
 * before it stay, so a later call goes on with what is still lacking.
 */
#include "hostapp/shipped_files.h"

#include <filesystem>

#include "frame/com.h"
#include "frame/exceptions.h"
#include "frame/scope.h"
#include "frame/text/file_text.h"
#include "hostapp/base_funcs.h"
#include "hostapp/owner_files.h"
#include "hostapp/program_paths.h"

namespace vvhost {

namespace fs = std::filesystem;

namespace {

// The whole shipped file at path; False with the file and the system's word for
// the failure in error ("Permission denied" for a tree installed owner-only).
bool ReadShippedFile(const std::string& path, std::string& bytes, std::string& error) {
  try {
    bytes = vv::LoadStringFromFile(path);
    return true;
  } catch (const vv::Exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace

std::string ShippedDir(const char* name) {
  const std::string installed = std::string("../") + VV_INSTALL_DATADIR + "/vevuzodi/" + name;
  const std::string above = std::string("../") + name;
  return BesideProgram({name, above.c_str(), installed.c_str()}) + "/";
}

bool InstallReenciphered(const std::string& sourceDir, const char* keyFile,
                         std::span<const char* const> names, const std::string& targetDir,
                         const std::string& key, const std::string& tempDir, std::string& error) {
  std::string keyText;
  if (!ReadShippedFile(sourceDir + keyFile, keyText, error)) {
    error = "no key for the shipped files: " + error;
    return false;
  }
  // Without a line break find gives npos and the whole text is the key; "abc\nnote" gives "abc".
  const std::string sourceKey = keyText.substr(0, keyText.find('\n'));
  if (sourceKey.empty()) {
    error = "no key for the shipped files in " + sourceDir + keyFile;
    return false;
  }
  ComPtr<BaseFuncs> funcs = vv::Make<BaseFuncs>();
  funcs->tempDir = tempDir;
  for (const char* name : names) {
    const std::string target = targetDir + name;
    std::error_code ec;
    // Presence alone decides: a file already there is neither read nor tried against key.
    if (fs::exists(target, ec)) continue;
    vv::TempPath plain(funcs->GetTempFileName(".xml"));
    bool done = funcs->DecryptFile(sourceDir + name, plain.Path(), sourceKey, 0);
    if (!done) error = "cannot decipher " + sourceDir + name + ": " + funcs->lastError;
    // Enciphering runs only after deciphering succeeded, so the first step's reason in error is
    // not overwritten.
    if (done) done = EncryptFile(plain.Path(), target, key, error);
    if (!done) return false;
  }
  return true;
}

bool InstallSampleData(const std::string& dataDir, const std::string& key, const std::string& tempDir,
                       std::string& error) {
  const std::string source = ShippedDir("samples");
  const std::string catalogue = dataDir + kSampleHelpCatalogue;
  std::error_code ec;
  // A catalogue already present skips only the copy; the enciphered file is still looked at below.
  if (!fs::exists(catalogue, ec)) {
    std::string bytes;
    if (!ReadShippedFile(source + kSampleHelpCatalogue, bytes, error)) {
      error = "cannot take the sample help catalogue: " + error;
      return false;
    }
    if (!WriteOwnerFile(catalogue, bytes, error)) return false;
  }
  static constexpr const char* kEnciphered[] = {kSampleFillModes};
  return InstallReenciphered(source, kSampleDataKeyFile, kEnciphered, dataDir, key, tempDir, error);
}

}  // namespace vvhost
