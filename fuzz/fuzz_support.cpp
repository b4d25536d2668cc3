#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "frame/service_frame.h"
#include "withholding/db_upgrade.h"

namespace vvfuzz {

namespace fs = std::filesystem;

vvhost::Host& FuzzHost() {
  static vvhost::Host* host = [] {
    auto* h = new vvhost::Host();  // lives to the end of the process: the frame keeps using it
    h->Install();
    vv::FrameLoad(nullptr, 0);
    h->Factory().SetClassResolver(
        [](const std::string& name, std::string& err) { return vv::FindServiceClass(name, err); });
    h->Debug().SetOutput(nullptr);
    return h;
  }();
  return *host;
}

void ResetHost() { FuzzHost().Debug().ClearLines(); }

vvhost::Home& FuzzHome() {
  static vvhost::Home* home = [] {
    std::string error;
    std::unique_ptr<vvhost::Home> h = vvhost::Home::Open(FuzzDir() + "/home", error);
    if (!h || !h->AttachStandalone(FuzzHost().Global(), error)) Fail("no home: " + error);
    FuzzHost().Global().jsonService->SetHome("");
    vv::TDKDJDBUpgrade(nullptr).RepairVQTDB();
    return h.release();  // lives to the end of the process, as the host does
  }();
  return *home;
}

const std::string& FuzzDir() {
  // Kept to the end of the process: the removal at exit runs after static destructors.
  static const std::string* dir = [] {
    const fs::path path = fs::temp_directory_path() / ("vvfuzz-" + std::to_string(getpid()));
    fs::create_directories(path);
    // Reads dir only at exit, long after it was set. An abort skips exit handlers, so after a
    // finding the folder and its last input remain.
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(*dir, ec);
    });
    return new std::string(path.string());
  }();
  return *dir;
}

std::string WriteInput(const std::string& name, std::string_view bytes) {
  const std::string path = (fs::path(FuzzDir()) / name).string();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing brings a write error to light here and completes the file before a reader opens it.
  if (!out.flush()) Fail("cannot write " + path);
  return path;
}

namespace {

// "a\nb\nc" cut at line breaks gives "a" and "b\nc" for count 2, and "a", "b", "c" and "" for
// count 4.
std::vector<std::string> Cut(std::string_view text, size_t count, char separator) {
  std::vector<std::string> pieces;
  while (pieces.size() + 1 < count) {
    const size_t end = text.find(separator);
    if (end == std::string_view::npos) break;
    pieces.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  pieces.emplace_back(text);
  pieces.resize(count);
  return pieces;
}

}  // namespace

std::vector<std::string> Pieces(std::string_view text, size_t count) { return Cut(text, count, '\n'); }
std::vector<std::string> Sections(std::string_view text, size_t count) { return Cut(text, count, '\0'); }

void Fail(const std::string& what) {
  std::fprintf(stderr, "finding: %s\n", what.c_str());
  // abort skips the removal at exit: the folder goes first.
  std::error_code ec;
  fs::remove_all(FuzzDir(), ec);
  std::abort();
}

}  // namespace vvfuzz
