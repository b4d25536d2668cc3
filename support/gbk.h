// GBK, where bytes matter: conversion to and from UTF-8 on glibc's iconv and the
// byte length of a text in GBK. A character GBK cannot hold becomes "?".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vv {

// Text as GBK bytes, for the few places that carry bytes: lengths defined on 8-bit
// text, GBK files, hash inputs, bytes stored as they came.
struct GbkBytes {
  std::string bytes;
  friend bool operator==(const GbkBytes&, const GbkBytes&) = default;
};

GbkBytes ToGbk(std::string_view utf8);
// Bytes that are not GBK become "?" one by one.
std::string FromGbk(std::string_view gbk);
size_t GbkByteLength(std::string_view utf8);

}  // namespace vv
