#include "support/ini.h"

namespace vv {

namespace {

// Stands for "no such line", since 0 is a valid header index.
constexpr size_t kNone = static_cast<size_t>(-1);

// The result is a view into the caller's text and lives no longer than that text.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // Folds A to Z only, independent of the locale; bytes of other characters must match exactly.
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The section name of a header line "[name]", none for any other line.
std::optional<std::string_view> HeaderName(std::string_view line) {
  std::string_view trimmed = Trimmed(line);
  if (trimmed.size() < 2 || trimmed.front() != '[') return std::nullopt;
  const size_t close = trimmed.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trimmed(trimmed.substr(1, close - 1));
}

// Key and value of a line "key=value"; none for comments and other lines.
bool SplitEntry(std::string_view line, std::string_view& key, std::string_view& value) {
  std::string_view trimmed = Trimmed(line);
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[') return false;
  const size_t eq = trimmed.find('=');
  if (eq == std::string_view::npos) return false;
  key = Trimmed(trimmed.substr(0, eq));
  value = Trimmed(trimmed.substr(eq + 1));
  return !key.empty();
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

IniText::IniText(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t lf = text.find('\n', start);
    Line line;
    if (lf == std::string_view::npos) {
      line.text = std::string(text.substr(start));
      start = text.size();
    } else {
      size_t end = lf;
      // The check against start keeps a bare "\n" from looking at the byte before its own line.
      // "a\r\nb" becomes "a" with ending "\r\n" and "b" with an empty ending.
      if (end > start && text[end - 1] == '\r') --end;
      line.text = std::string(text.substr(start, end - start));
      line.ending = std::string(text.substr(end, lf + 1 - end));
      start = lf + 1;
    }
    lines_.push_back(std::move(line));
  }
}

size_t IniText::FindSection(std::string_view section) const {
  const std::string_view wanted = Trimmed(section);
  for (size_t i = 0; i < lines_.size(); ++i) {
    auto name = HeaderName(lines_[i].text);
    // With two sections of one name, only the first is ever read or written.
    if (name && SameName(*name, wanted)) return i;
  }
  return kNone;
}

// Answers the index just past the section's last line; blank lines and comments before the next
// header still belong to it.
size_t IniText::SectionEnd(size_t header) const {
  size_t i = header + 1;
  while (i < lines_.size() && !HeaderName(lines_[i].text)) ++i;
  return i;
}

std::vector<std::string> IniText::KeyNames(std::string_view section) const {
  std::vector<std::string> names;
  const size_t header = FindSection(section);
  if (header == kNone) return names;
  const size_t end = SectionEnd(header);
  for (size_t i = header + 1; i < end; ++i) {
    std::string_view key, value;
    // Names keep the file's spelling and order, and a repeated key is listed each time.
    if (SplitEntry(lines_[i].text, key, value)) names.emplace_back(key);
  }
  return names;
}

std::optional<std::string> IniText::Read(std::string_view section, std::string_view key) const {
  const size_t header = FindSection(section);
  if (header == kNone) return std::nullopt;
  const std::string_view wanted = Trimmed(key);
  const size_t end = SectionEnd(header);
  for (size_t i = header + 1; i < end; ++i) {
    std::string_view k, v;
    // A line "key=" answers an empty text, which differs from the nullopt of a missing key.
    if (SplitEntry(lines_[i].text, k, v) && SameName(k, wanted)) return std::string(v);
  }
  return std::nullopt;
}

std::string IniText::NewLineEnding() const {
  // Taking the first ending found lets added lines follow a file that uses "\n"; a text without
  // any gets "\r\n".
  for (const Line& line : lines_)
    if (!line.ending.empty()) return line.ending;
  return "\r\n";
}

void IniText::Write(std::string_view section, std::string_view key, std::string_view value) {
  const std::string ending = NewLineEnding();
  const std::string entry = std::string(Trimmed(key)) + "=" + std::string(value);
  size_t header = FindSection(section);
  if (header == kNone) {
    // A last line without a break needs one first, or the new header would run on behind it.
    if (!lines_.empty() && lines_.back().ending.empty()) lines_.back().ending = ending;
    lines_.push_back({"[" + std::string(Trimmed(section)) + "]", ending});
    lines_.push_back({entry, ending});
    return;
  }
  const std::string_view wanted = Trimmed(key);
  const size_t end = SectionEnd(header);
  // Starting at the header puts the first entry of an empty section right below it. Otherwise the
  // new one follows the last entry: in "[A]", "x=1", "", "[B]" it lands before the blank line.
  size_t lastEntry = header;
  for (size_t i = header + 1; i < end; ++i) {
    std::string_view k, v;
    if (!SplitEntry(lines_[i].text, k, v)) continue;
    if (SameName(k, wanted)) {
      // Only the text is replaced, so the line keeps its place and its ending.
      lines_[i].text = entry;
      return;
    }
    lastEntry = i;
  }
  if (lines_[lastEntry].ending.empty()) lines_[lastEntry].ending = ending;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(lastEntry + 1), Line{entry, ending});
}

std::string IniText::Text() const {
  std::string out;
  for (const Line& line : lines_) {
    out += line.text;
    out += line.ending;
  }
  return out;
}

bool IniText::IsValidEntry(std::string_view name, std::string_view value) {
  const std::string_view key = Trimmed(name);
  if (key.empty() || HasLineBreak(name) || HasLineBreak(value)) return false;
  // SplitEntry would cut such a name at its "=": "a=b" would read back as key "a".
  if (key.find('=') != std::string_view::npos) return false;
  // SplitEntry skips lines that begin with either character, so the entry could not be found
  // again.
  return key.front() != '[' && key.front() != ';';
}

bool IniText::IsValidSection(std::string_view name) {
  // HeaderName ends the name at the first "]", so a name containing one would come back shortened.
  return !Trimmed(name).empty() && name.find_first_of("\r\n]") == std::string_view::npos;
}

}  // namespace vv
