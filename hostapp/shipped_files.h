// What ships beside the sample host's programs for a home to take: the upgrade
// scripts and the sample data, enciphered by the build under a key of the build
// tree (a file beside them), and re-enciphered under a home's own file key when
// the home takes them, since the library deciphers with the home's key.
#pragma once

#include <span>
#include <string>

namespace vvhost {

// The shipped folder name, found relative to the running program
// (hostapp/program_paths.h): <build>/<name> beside the programs or one above
// the tests, else <prefix>/share/vevuzodi/<name> of an installed tree. Ends in '/'.
std::string ShippedDir(const char* name);

// Puts each file of names that targetDir lacks there: deciphered from sourceDir
// under the key on the first line of sourceDir's keyFile, enciphered anew under
// key. The plain form passes through a temporary file in tempDir that is removed
// at once. True when targetDir holds every file of names afterwards; false with
// the reason in error, a file that cannot be read named with the system's word
// for the failure.
bool InstallReenciphered(const std::string& sourceDir, const char* keyFile,
                         std::span<const char* const> names, const std::string& targetDir,
                         const std::string& key, const std::string& tempDir, std::string& error);

// The sample data a fresh home's Data/ folder gets, from ShippedDir("samples"):
// the help catalogue, plain, and the fill-mode configuration, enciphered under
// the key in "samples.key" there.
inline constexpr const char* kSampleHelpCatalogue = "OnLineHelps.xml";
inline constexpr const char* kSampleFillModes = "RepFillMode.dat";
inline constexpr const char* kSampleDataKeyFile = "samples.key";

// Puts each sample file that dataDir lacks there: the catalogue copied, the
// fill-mode configuration enciphered anew under key (a home's file key). A file
// the home holds already, its own, is left alone. False with the reason in error.
bool InstallSampleData(const std::string& dataDir, const std::string& key, const std::string& tempDir,
                       std::string& error);

}  // namespace vvhost
