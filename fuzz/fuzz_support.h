// What every harness stands on: one host for the process with the library's frame
// loaded in-process over it, a private folder for the files a harness writes, and
// the small helpers that cut an input into the pieces a reader takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hostapp/home.h"
#include "hostapp/host.h"

namespace vvfuzz {

// The host, installed and the frame loaded at the first call; kept to the end of
// the process. Its trace and log lines are dropped after each input (ResetHost).
vvhost::Host& FuzzHost();
void ResetHost();

// A home under FuzzDir() that FuzzHost() runs on as a host on its own does (its
// database and settings, the sample agent current, the sample bureau's answers),
// the database completed by the library's one-time repair; made at the first call.
// The JSON bureau keeps no request files.
vvhost::Home& FuzzHome();

// A folder of this process only, made at the first call and removed at exit.
const std::string& FuzzDir();
// Writes bytes to FuzzDir()/name and answers the path.
std::string WriteInput(const std::string& name, std::string_view bytes);

// The input as text.
inline std::string_view AsText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}
// The first count-1 lines of text and the rest as the last piece; missing pieces
// are empty. Lets a seed give a reader several texts at once.
std::vector<std::string> Pieces(std::string_view text, size_t count);
// The same cut at NUL bytes, for pieces that hold lines themselves (files).
std::vector<std::string> Sections(std::string_view text, size_t count);

// Stops the process with the failure, after removing FuzzDir(): what a finding
// looks like to the fuzzer.
[[noreturn]] void Fail(const std::string& what);

}  // namespace vvfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
