// The shared INI file: the text (first NUL-cut section of the input) read, and a
// section, key and value (the next three) written into it. Untouched text comes
// back byte for byte; a valid entry written reads back, also after the text is
// read again.
#include "fuzz/fuzz_support.h"
#include "support/ini.h"

namespace {

bool HasEdgeBlank(const std::string& s) {
  return !s.empty() && (static_cast<unsigned char>(s.front()) <= ' ' || static_cast<unsigned char>(s.back()) <= ' ');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> s = vvfuzz::Sections(vvfuzz::AsText(data, size), 4);
  const std::string &text = s[0], &section = s[1], &key = s[2], &value = s[3];
  vv::IniText ini(text);
  if (ini.Text() != text) vvfuzz::Fail("an untouched text came back changed");
  for (const std::string& name : ini.KeyNames(section)) (void)ini.Read(section, name);
  (void)ini.Read(section, key);

  if (!vv::IniText::IsValidSection(section) || !vv::IniText::IsValidEntry(key, value)) return 0;
  ini.Write(section, key, value);
  const std::optional<std::string> written = ini.Read(section, key);
  if (!written) vvfuzz::Fail("a written entry does not read");
  if (!HasEdgeBlank(value) && *written != value) vvfuzz::Fail("a written value reads otherwise");
  const vv::IniText again(ini.Text());
  if (again.Read(section, key) != written) vvfuzz::Fail("the written text reads otherwise");
  return 0;
}
