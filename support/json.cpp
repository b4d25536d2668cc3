#include "support/json.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace vv {

namespace {

constexpr const char* kBrokenTextMsg = "JSON文本格式错误：";
constexpr const char* kMissingMsg = "缺少成员：";

std::string TooDeepReason() { return "嵌套超过" + std::to_string(kMaxJsonDepth) + "层"; }

// Raised from the parser's callback when an array or object opens below the
// deepest level allowed; the parser builds its value without recursion, so the
// refusal comes before anything recursive meets the text.
struct TooDeep {};

[[noreturn]] void WrongType(std::string_view path, const char* expected) {
  throw JsonError("成员" + std::string(path) + "类型错误：应为" + expected);
}

// The member at path, or nullptr when a name on the way is missing; a member on
// the way (the root included) that is no object raises.
const Json* Find(const Json& root, std::string_view path) {
  const Json* at = &root;
  // For "a.b" the first pass looks up "a" (start 0, dot 1), the second "b" (start 2, no dot left);
  // if "a" is no object, the second pass names "a" in the error.
  for (size_t start = 0;;) {
    const size_t dot = path.find('.', start);
    if (!at->is_object()) WrongType(start == 0 ? std::string_view("(根)") : path.substr(0, start - 1), "对象");
    auto it = at->find(path.substr(start, dot == std::string_view::npos ? path.npos : dot - start));
    if (it == at->end()) return nullptr;
    at = &*it;
    if (dot == std::string_view::npos) return at;
    start = dot + 1;
  }
}

}  // namespace

bool TryParseJson(std::string_view text, Json& value, std::string& error) {
  // depth counts the arrays and objects around the one that opens.
  auto limitDepth = [](int depth, Json::parse_event_t event, Json&) {
    if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
        depth >= kMaxJsonDepth)
      throw TooDeep{};
    return true;
  };
  try {
    value = Json::parse(text.begin(), text.end(), limitDepth);
    return true;
  } catch (const Json::exception& e) {
    error = e.what();
  } catch (const TooDeep&) {
    error = TooDeepReason();
  }
  return false;
}

Json ParseJson(std::string_view text) {
  Json value;
  std::string error;
  if (!TryParseJson(text, value, error)) throw JsonError(kBrokenTextMsg + error);
  return value;
}

std::string DumpJson(const Json& value) {
  if (JsonDepth(value) > kMaxJsonDepth) throw JsonError("JSON" + TooDeepReason());
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

int JsonDepth(const Json& value, int limit) {
  // Each open array or object with the depth it stands at.
  std::vector<std::pair<const Json*, int>> open{{&value, 0}};
  int deepest = 0;
  while (!open.empty()) {
    auto [at, depth] = open.back();
    open.pop_back();
    if (!at->is_structured()) continue;
    if (++depth > limit) return limit + 1;
    deepest = std::max(deepest, depth);
    for (const Json& member : *at) open.emplace_back(&member, depth);
  }
  return deepest;
}

bool HasJsonPath(const Json& root, std::string_view path) {
  try {
    return Find(root, path) != nullptr;
  } catch (const JsonError&) {
    return false;
  }
}

// The reference points into root, so root must outlive it.
const Json& JsonAt(const Json& root, std::string_view path) {
  const Json* found = Find(root, path);
  if (!found) throw JsonError(kMissingMsg + std::string(path));
  return *found;
}

const Json& JsonObjectAt(const Json& root, std::string_view path) {
  const Json& at = JsonAt(root, path);
  if (!at.is_object()) WrongType(path, "对象");
  return at;
}

const Json& JsonArrayAt(const Json& root, std::string_view path) {
  const Json& at = JsonAt(root, path);
  if (!at.is_array()) WrongType(path, "数组");
  return at;
}

std::string JsonTextAt(const Json& root, std::string_view path) {
  const Json* found = Find(root, path);
  if (!found || found->is_null()) return "";
  if (!found->is_string()) WrongType(path, "文本");
  return found->get<std::string>();
}

}  // namespace vv
