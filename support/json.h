// The JSON layer: values with their members in insertion order, written compactly
// in UTF-8 with every non-ASCII character as itself (never a \u escape), and read
// by path with the type each reader expects.
//
// A path names members from the root, separated by "." ("data.qylist"). Every
// failure of the layer (text that is not JSON, a missing member, a member of
// another type) raises vv::JsonError with a message that names the path, so that
// an operation's guarded template turns it into its documented failure; nothing of
// the underlying library escapes, and nothing crashes on an answer of any shape.
//
// Arrays and objects nest at most kMaxJsonDepth deep ("[]" is one, "[[]]" two):
// far above any answer of the bureau, and low enough that the recursive parts of
// the underlying library (writing, copying) never run out of stack. Deeper text is
// refused as text that is not JSON, and a deeper value is never written.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "support/exception.h"

namespace vv {

using Json = nlohmann::ordered_json;

inline constexpr int kMaxJsonDepth = 256;

class JsonError : public Exception {
 public:
  using Exception::Exception;
};

// The value of text; raises JsonError "JSON文本格式错误：..." for anything else
// (the empty text and text nested deeper than kMaxJsonDepth included).
Json ParseJson(std::string_view text);
// The same without raising: False, with the reason in error, when text is no JSON.
bool TryParseJson(std::string_view text, Json& value, std::string& error);

// Compact text, members in insertion order, non-ASCII characters as themselves; a
// text holding invalid UTF-8 has those bytes replaced by U+FFFD. Raises JsonError
// "JSON嵌套超过256层" for a value nested deeper than kMaxJsonDepth.
std::string DumpJson(const Json& value);

// How deep arrays and objects nest in value (0 for a scalar), counted without
// recursion; stops counting past limit and answers limit + 1 then.
int JsonDepth(const Json& value, int limit = kMaxJsonDepth);

// True when root holds a member at path (of any type, null included); False also
// when a member on the way is no object.
bool HasJsonPath(const Json& root, std::string_view path);
// The member at path; raises JsonError "缺少成员：<path>" when a name on the way is
// missing, and "成员<name>类型错误：应为对象" when a member on the way (or the root,
// "(根)") is no object.
const Json& JsonAt(const Json& root, std::string_view path);
// The member at path, which must be an object or an array (else JsonError
// "成员<path>类型错误：应为对象" or "...应为数组").
const Json& JsonObjectAt(const Json& root, std::string_view path);
const Json& JsonArrayAt(const Json& root, std::string_view path);
// The text of the member at path. A missing member or null is the empty text (the
// bureau leaves out what it has not); a member of any other type than a string
// raises JsonError "成员<path>类型错误：应为文本", as does a member on the way that
// is no object.
std::string JsonTextAt(const Json& root, std::string_view path);

}  // namespace vv
