// MD5 digests (RFC 1321) printed as 32 lower-case hexadecimal digits.
#pragma once

#include <string>
#include <string_view>

namespace vv {

// The digest of bytes as they stand (callers pass GBK bytes where the digest is of 8-bit text).
std::string Md5Hex(std::string_view bytes);

}  // namespace vv
