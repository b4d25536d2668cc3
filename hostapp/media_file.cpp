#include "hostapp/media_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "hostapp/base_funcs.h"
#include "hostapp/db_upgrade_service.h"
#include "hostapp/owner_files.h"
#include "hostapp/program_paths.h"

namespace vvhost {

namespace fs = std::filesystem;

namespace {

bool ReadBytes(const fs::path& path, std::string& bytes) {
  std::string error;
  return ReadWholeFile(path.string(), bytes, error);
}

// Paths made while a file is put together, removed when the work ends.
struct Scratch {
  std::vector<fs::path> paths;
  // The error_code overload does not throw on a failed removal, and a path that was never created
  // is no error.
  ~Scratch() {
    std::error_code ec;
    for (const fs::path& p : paths) fs::remove_all(p, ec);
  }
  // Paths are registered before anything is written to them, so a half-written file is removed as
  // well.
  fs::path Add(fs::path p) {
    paths.push_back(p);
    return p;
  }
};

// entries zipped and enciphered under key into out, through scratch files beside it.
bool SealEntries(const std::vector<std::pair<std::string, std::string>>& entries, const fs::path& out,
                 const std::string& key, Scratch& scratch, std::string& error) {
  // The name derives from out, which keeps nested work apart: for "m.dat" and an entry "a.zip" the
  // inner zip is "m.dat.a.zip.part.zip.part" and the outer one "m.dat.zip.part".
  const fs::path zip = scratch.Add(out.string() + ".zip.part");
  return ZipEntries(zip.string(), entries, error) && EncryptFile(zip.string(), out.string(), key, error);
}

}  // namespace

bool MakeMediaFile(const std::string& out, const std::vector<std::string>& entries, const std::string& key,
                   std::string& error) {
  Scratch scratch;
  std::vector<std::pair<std::string, std::string>> outer;
  for (const std::string& entry : entries) {
    // The first '=' decides the kind of entry, so a plain file whose path contains '=' cannot be
    // given as it is.
    const size_t eq = entry.find('=');
    if (eq == std::string::npos) {
      std::string bytes;
      if (!ReadBytes(entry, bytes)) return (error = "cannot read " + entry), false;
      outer.emplace_back(fs::path(entry).filename().string(), std::move(bytes));
      continue;
    }
    // An inner archive of the files named (a folder: its regular files, in the
    // order of their names).
    const std::string name = entry.substr(0, eq);
    std::vector<fs::path> files;
    std::string sources = entry.substr(eq + 1);
    // With <= an empty piece still counts: "NAME=" or a trailing comma yields an empty path, which
    // ReadBytes then refuses. For "a,b" the pieces start at 0 and 2, and start 4 ends the loop.
    for (size_t start = 0; start <= sources.size();) {
      size_t end = sources.find(',', start);
      if (end == std::string::npos) end = sources.size();
      const fs::path source = sources.substr(start, end - start);
      start = end + 1;
      std::error_code ec;
      // A path that does not exist is no folder either; it goes into files and is reported when it
      // is read.
      if (!fs::is_directory(source, ec)) {
        files.push_back(source);
        continue;
      }
      std::vector<fs::path> inFolder;
      for (fs::directory_iterator it(source, ec), last; !ec && it != last; it.increment(ec))
        if (it->is_regular_file()) inFolder.push_back(it->path());
      if (ec) return (error = "cannot list " + source.string()), false;
      // Directory iteration has no fixed order. Only this folder's files are sorted; the sources
      // themselves keep the order given.
      std::sort(inFolder.begin(), inFolder.end());
      files.insert(files.end(), inFolder.begin(), inFolder.end());
    }
    std::vector<std::pair<std::string, std::string>> inner;
    for (const fs::path& file : files) {
      std::string bytes;
      if (!ReadBytes(file, bytes)) return (error = "cannot read " + file.string()), false;
      inner.emplace_back(file.filename().string(), std::move(bytes));
    }
    const fs::path sealed = scratch.Add(out + "." + name + ".part");
    std::string bytes;
    if (!SealEntries(inner, sealed, key, scratch, error) || !ReadBytes(sealed, bytes)) return false;
    outer.emplace_back(name, std::move(bytes));
  }
  return SealEntries(outer, out, key, scratch, error);
}

// Opens the outer archive into a scratch folder, changes the key of the inner archives and seals
// everything again. The outer entries come out sorted by name, whatever order src had.
bool RekeyMediaFile(const std::string& src, const std::string& fromKey, const std::string& dst,
                    const std::string& toKey, std::string& error) {
  Scratch scratch;
  ComPtr<BaseFuncs> funcs = vv::Make<BaseFuncs>();
  // scratch is declared before funcs and so destroyed after it, which means the folder is removed
  // once this function's reference to funcs is gone.
  funcs->tempDir = scratch.Add(dst + ".parts").string();
  const std::string zip = funcs->GetTempFileName(".zip");
  std::string list;
  const std::string folder = funcs->GetTempFileName("");
  if (!funcs->DecryptFile(src, zip, fromKey, 0) || !funcs->UnzipFile(zip, folder, list))
    return (error = "cannot open " + src + ": " + funcs->lastError), false;
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file()) files.push_back(it->path());
  std::sort(files.begin(), files.end());
  std::vector<std::pair<std::string, std::string>> outer;
  for (const fs::path& file : files) {
    fs::path take = file;
    const std::string plain = funcs->GetTempFileName(".zip");
    // A ".zip" that does not decipher under fromKey is copied unchanged. The extension is compared
    // with its case, so ".ZIP" is copied too.
    if (file.extension() == ".zip" && funcs->DecryptFile(file.string(), plain, fromKey, 0)) {
      // Only the cipher layer is replaced; the inner zip is never unpacked.
      take = funcs->GetTempFileName(".dat");
      if (!EncryptFile(plain, take.string(), toKey, error)) return false;
    }
    std::string bytes;
    if (!ReadBytes(take, bytes)) return (error = "cannot read " + take.string()), false;
    outer.emplace_back(file.filename().string(), std::move(bytes));
  }
  return SealEntries(outer, dst, toKey, scratch, error);
}

std::string SampleMediaFile() {
  // The build tree's folder beside the programs or one above the tests, else the installed tree's.
  return BesideProgram({"media", "../media", "../" VV_INSTALL_DATADIR "/vevuzodi/media"}) + "/sample_media.dat";
}

// Takes the first line without its line end; a missing file gives an empty key.
std::string SampleMediaKey() {
  std::string key;
  std::getline(std::ifstream(SampleUpgradeDir() + "upgrade.key"), key);
  return key;
}

}  // namespace vvhost
