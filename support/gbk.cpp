#include "support/gbk.h"

#include <iconv.h>

#include <cerrno>

#include "support/exception.h"

namespace vv {
namespace {

// A conversion descriptor for one conversion. None is kept between calls: a
// thread_local one would carry a destructor, and glibc keeps a library with live
// thread-local destructors mapped after dlclose, so the host's unload would leave
// the old image and its state in place. Opening one costs a few microseconds.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw Exception(std::string("iconv cannot convert from ") + from + " to " + to);
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts in whole; at a sequence the target cannot hold or the source does not
  // form, writes "?" and goes on after `skip(rest)` bytes.
  template <class Skip>
  std::string Run(std::string_view in, Skip skip) {
    std::string out;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buf[256];
    while (srcLeft > 0) {
      char* dst = buf;
      size_t dstLeft = sizeof buf;
      const size_t converted = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      out.append(buf, static_cast<size_t>(dst - buf));
      if (converted != static_cast<size_t>(-1) || errno == E2BIG) continue;
      // EILSEQ or EINVAL (a sequence cut off at the end).
      const size_t skipped = std::min(srcLeft, skip(std::string_view(src, srcLeft)));
      out += '?';
      src += skipped;
      srcLeft -= skipped;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
  }

 private:
  iconv_t cd_;
};

// The length of the UTF-8 character at the start of s; a byte that starts none counts 1.
size_t Utf8CharLength(std::string_view s) {
  const unsigned char lead = static_cast<unsigned char>(s[0]);
  const size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
  if (length > s.size()) return 1;
  for (size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 1;
  }
  return length;
}

// Both encodings write ASCII as ASCII: such a text needs no converter.
bool IsAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

GbkBytes ToGbk(std::string_view utf8) {
  if (IsAscii(utf8)) return GbkBytes{std::string(utf8)};
  Converter converter("GBK", "UTF-8");
  return GbkBytes{converter.Run(utf8, Utf8CharLength)};
}

std::string FromGbk(std::string_view gbk) {
  if (IsAscii(gbk)) return std::string(gbk);
  Converter converter("UTF-8", "GBK");
  return converter.Run(gbk, [](std::string_view) -> size_t { return 1; });
}

size_t GbkByteLength(std::string_view utf8) { return ToGbk(utf8).bytes.size(); }

}  // namespace vv
