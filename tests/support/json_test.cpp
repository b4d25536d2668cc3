// The JSON layer: compact UTF-8 text in insertion order with Chinese kept, and the
// typed reads by path failing with a message that names what was wrong.
#include <gtest/gtest.h>

#include <string>

#include "support/json.h"

namespace {

TEST(Json, Dump_CompactInInsertionOrderWithChineseAsItself) {
  vv::Json body = vv::Json::object();
  body["nsrsbh"] = "91X";
  body["djxh"] = "";
  body["name"] = "示例单位";
  body["a"] = vv::Json::array({1, "二"});
  // Members come out as they were inserted, not sorted: nsrsbh stands before djxh.
  EXPECT_EQ(vv::DumpJson(body), R"({"nsrsbh":"91X","djxh":"","name":"示例单位","a":[1,"二"]})");
}

TEST(Json, Dump_InvalidUtf8IsReplacedNotRaised) {
  vv::Json body = vv::Json::object();
  // The literal is split because a hex escape takes in every hex digit after it: "\xffb" would be
  // one escape, not a byte and the letter b.
  body["x"] = std::string("a\xff" "b");
  // EF BF BD is U+FFFD, the replacement character, written in place of the single byte FF.
  EXPECT_EQ(vv::DumpJson(body), "{\"x\":\"a\xEF\xBF\xBD" "b\"}");
}

// Both entry points get each text: ParseJson must raise JsonError, and TryParseJson must answer
// false with a message. An exception of another type would pass the catch and fail the test.
TEST(Json, Parse_BrokenTextRaisesTheLayersErrorOnly) {
  for (const char* text : {"", "{", "{\"a\":}", "[1,2", "\"\xff\"", "{} trailing"}) {
    try {
      vv::ParseJson(text);
      ADD_FAILURE() << "parsed: " << text;
    } catch (const vv::JsonError& e) {
      // rfind with position 0 can match only at the very start, so this is a prefix check; the
      // rest of the message is left open.
      EXPECT_EQ(std::string(e.what()).rfind("JSON文本格式错误：", 0), 0u) << e.what();
    }
    vv::Json value;
    std::string error;
    EXPECT_FALSE(vv::TryParseJson(text, value, error));
    EXPECT_FALSE(error.empty());
  }
}

// One read of a path on a fixed answer: what it gives, or the message it fails with.
struct ReadCase {
  const char* name;
  // Selects which of the typed reads the case runs on its path.
  enum { kText, kObject, kArray, kAt } reader;
  const char* path;
  const char* expected;  // the text read, or "" for an object, array or member
  const char* error;     // "" when it reads
};
// A failing case names itself in the message.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

const ReadCase kReadCases[] = {
    {"TextPresent", ReadCase::kText, "data.name", "甲", ""},
    {"TextMissingIsEmpty", ReadCase::kText, "data.none", "", ""},
    {"TextNullIsEmpty", ReadCase::kText, "data.nothing", "", ""},
    {"TextGivenANumber", ReadCase::kText, "data.count", "", "成员data.count类型错误：应为文本"},
    {"TextGivenAnObject", ReadCase::kText, "data", "", "成员data类型错误：应为文本"},
    {"TextBelowANonObject", ReadCase::kText, "data.list.x", "", "成员data.list类型错误：应为对象"},
    {"ObjectPresent", ReadCase::kObject, "data", "", ""},
    {"ObjectGivenAnArray", ReadCase::kObject, "data.list", "", "成员data.list类型错误：应为对象"},
    {"ObjectMissing", ReadCase::kObject, "data.jcxx", "", "缺少成员：data.jcxx"},
    {"ArrayPresent", ReadCase::kArray, "data.list", "", ""},
    {"ArrayGivenAText", ReadCase::kArray, "data.name", "", "成员data.name类型错误：应为数组"},
    {"ArrayMissingOnTheWay", ReadCase::kArray, "missing.list", "", "缺少成员：missing.list"},
    {"AtNull", ReadCase::kAt, "data.nothing", "", ""},
};

class JsonRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(JsonRead, GivesTheValueOrNamesTheFault) {
  const ReadCase& c = GetParam();
  const vv::Json root =
      vv::ParseJson(R"({"data":{"name":"甲","nothing":null,"count":3,"list":[{"x":"1"}]}})");
  // Only the text reader fills this. For the other readers, and after a failure, it stays empty,
  // which is why those cases expect "".
  std::string got;
  std::string error;
  try {
    switch (c.reader) {
      case ReadCase::kText:
        got = vv::JsonTextAt(root, c.path);
        break;
      case ReadCase::kObject:
        vv::JsonObjectAt(root, c.path);
        break;
      case ReadCase::kArray:
        vv::JsonArrayAt(root, c.path);
        break;
      case ReadCase::kAt:
        vv::JsonAt(root, c.path);
        break;
    }
  } catch (const vv::JsonError& e) {
    error = e.what();
  }
  EXPECT_EQ(got, c.expected);
  EXPECT_EQ(error, c.error);
}

// The case names become part of the test names, so they must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Json, JsonRead, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Json, HasJsonPath_FalseForMissingAndBelowANonObject) {
  const vv::Json root = vv::ParseJson(R"({"a":{"b":[]},"t":"x"})");
  EXPECT_TRUE(vv::HasJsonPath(root, "a.b"));
  EXPECT_FALSE(vv::HasJsonPath(root, "a.c"));
  // t is a text, so going on to x answers false here, where JsonTextAt raises for a step below a
  // non-object.
  EXPECT_FALSE(vv::HasJsonPath(root, "t.x"));
  EXPECT_FALSE(vv::HasJsonPath(vv::ParseJson("[1]"), "a"));
}

}  // namespace

namespace {

// Text of depth arrays or objects around a number, "[[1]]" or {"a":{"a":1}}.
std::string Nested(int depth, bool objects) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += objects ? "{\"a\":" : "[";
  text += "1";
  for (int i = 0; i < depth; ++i) text += objects ? "}" : "]";
  return text;
}

struct DepthCase {
  const char* name;
  std::string text;
  bool reads;
};

TEST(Json, Parse_RefusesNestingBeyondTheDeepestLevelWithoutRunningOutOfStack) {
  const DepthCase cases[] = {
      {"ArraysAtTheLimit", Nested(vv::kMaxJsonDepth, false), true},
      {"ObjectsAtTheLimit", Nested(vv::kMaxJsonDepth, true), true},
      {"ArraysOneBeyond", Nested(vv::kMaxJsonDepth + 1, false), false},
      {"ObjectsOneBeyond", Nested(vv::kMaxJsonDepth + 1, true), false},
      {"AnAnswerOf200kB", Nested(100000, false), false},
      {"UnclosedDepth", std::string(300000, '['), false},
      {"BracketsInATextAreNoNesting", "[\"" + std::string(100000, '[') + "\"]", true},
      {"ManyShallowMembers", "[" + [] {
         std::string s = "[]";
         for (int i = 0; i < 50000; ++i) s += ",[]";
         return s;
       }() + "]", true},
  };
  for (const DepthCase& c : cases) {
    vv::Json value;
    std::string error;
    EXPECT_EQ(vv::TryParseJson(c.text, value, error), c.reads) << c.name << ": " << error;
    if (c.reads) {
      EXPECT_EQ(vv::DumpJson(value), c.text) << c.name;
      continue;
    }
    EXPECT_EQ(error, "嵌套超过256层") << c.name;
    try {
      vv::ParseJson(c.text);
      ADD_FAILURE() << c.name << " parsed";
    } catch (const vv::JsonError& e) {
      EXPECT_STREQ(e.what(), "JSON文本格式错误：嵌套超过256层") << c.name;
    }
  }
}

TEST(Json, Dump_RefusesAValueBuiltDeeperThanTheDeepestLevel) {
  vv::Json value = 1;
  for (int i = 0; i < vv::kMaxJsonDepth; ++i) value = vv::Json::array({std::move(value)});
  EXPECT_EQ(vv::JsonDepth(value), vv::kMaxJsonDepth);
  EXPECT_EQ(vv::DumpJson(value), Nested(vv::kMaxJsonDepth, false));
  value = vv::Json::object({{"a", std::move(value)}});
  EXPECT_EQ(vv::JsonDepth(value), vv::kMaxJsonDepth + 1);
  try {
    vv::DumpJson(value);
    ADD_FAILURE() << "a value too deep was written";
  } catch (const vv::JsonError& e) {
    EXPECT_STREQ(e.what(), "JSON嵌套超过256层");
  }
  EXPECT_EQ(vv::JsonDepth(vv::Json("text")), 0);
  EXPECT_EQ(vv::JsonDepth(vv::Json::array()), 1);
}

}  // namespace
