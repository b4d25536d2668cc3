// An INI text edited in place, as the Windows private-profile files are read and
// written by every installation that shares one: sections in square brackets,
// lines "key=value", section and key names compared with the ASCII letters' case
// ignored and blanks around them ignored. Lines that no edit touches (comments,
// other sections, lines of no form known here) stay byte for byte, so that a file
// shared with other programs keeps everything they wrote.
//
// The text is bytes: the caller chooses the encoding of names and values.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vv {

class IniText {
 public:
  IniText() = default;
  // The text as read from a file; any line ending (CR LF, LF) is kept as it is.
  explicit IniText(std::string_view text);

  // The key names of section in file order, as written (blanks trimmed); none
  // when there is no such section. Of several sections of one name only the first
  // counts, as the private-profile functions read them.
  std::vector<std::string> KeyNames(std::string_view section) const;
  // The value of key in section (blanks around it trimmed), none when absent.
  std::optional<std::string> Read(std::string_view section, std::string_view key) const;
  // Sets key in section to value: the first line of that key is replaced; else a
  // line is added after the section's last key line; else the section is added at
  // the end. The caller checks names and values (no line breaks, no "=" in a key,
  // no key starting with "[" or ";").
  void Write(std::string_view section, std::string_view key, std::string_view value);

  // The whole text with the edits.
  std::string Text() const;

  // True when name can stand as a key (not empty once trimmed, no CR or LF, no
  // "=", not starting with "[" or ";") and value as its value (no CR or LF).
  static bool IsValidEntry(std::string_view name, std::string_view value);
  // True when name can stand as a section name (not empty, no CR, LF or "]").
  static bool IsValidSection(std::string_view name);

 private:
  struct Line {
    std::string text;    // the line without its ending
    std::string ending;  // "\r\n", "\n" or "" (the last line)
  };
  // Index of the first line of section's header, npos when absent.
  size_t FindSection(std::string_view section) const;
  // One past the last line of the section that starts at header.
  size_t SectionEnd(size_t header) const;
  std::string NewLineEnding() const;

  std::vector<Line> lines_;
};

}  // namespace vv
