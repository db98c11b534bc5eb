#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "json/json.h"

namespace {

using json::Json;

std::string repeat(std::string_view unit, size_t n) {
  std::string out;
  out.reserve(unit.size() * n);
  for (size_t i = 0; i < n; ++i) out += unit;
  return out;
}

// "[0,0,…,0]" with n zeros.
std::string zeros(size_t n) { return "[" + repeat("0,", n - 1) + "0]"; }

TEST(ReadFirst, ReadsOneValueAndIgnoresTheRest) {
  auto v = json::readFirst(R"(  {"a":[1,2.5,"x",true,null],"b":{"c":-3}} trailing {)");
  ASSERT_TRUE(v.ok()) << v.error().message();
  EXPECT_EQ(v->dump(), R"({"a":[1,2.5,"x",true,null],"b":{"c":-3}})");
}

TEST(ReadFirst, EmptyAndBrokenTexts) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"", "пустое тело запроса"},
      {" \r\n\t", "пустое тело запроса"},
      {"[1,", "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal"},
      {"{\"a\" 1}", "syntax error while parsing object separator - unexpected number literal; expected ':'"},
  };
  for (const Case& c : cases) {
    auto v = json::readFirst(c.text);
    ASSERT_FALSE(v.ok()) << c.text;
    EXPECT_NE(v.error().message().find(c.message), std::string::npos) << v.error().message();
    EXPECT_EQ(v.error().message().find("[json.exception"), std::string::npos) << v.error().message();
  }
}

// Members are kept in their order; a repeated member keeps its first place
// and takes the last value, in small objects and in indexed large ones.
TEST(ReadFirst, RepeatedMembersKeepTheirPlaceAndTakeTheLastValue) {
  auto small = json::readFirst(R"({"b":1,"a":2,"b":[3],"c":4})");
  ASSERT_TRUE(small.ok());
  EXPECT_EQ(small->dump(), R"({"b":[3],"a":2,"c":4})");

  std::string text = "{";
  Json expected = Json::object();
  for (int i = 0; i < 100; ++i) {
    text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    expected["k" + std::to_string(i)] = i;
  }
  text += R"("k7":"seven","k99":{"x":1}})";
  expected["k7"] = "seven";
  expected["k99"] = Json{{"x", 1}};
  auto large = json::readFirst(text);
  ASSERT_TRUE(large.ok());
  EXPECT_EQ(large->dump(), expected.dump());
}

TEST(ReadFirst, DepthLimit) {
  const std::string deepest = repeat("[", 64) + repeat("]", 64);
  auto ok = json::readFirst(deepest);
  ASSERT_TRUE(ok.ok()) << ok.error().message();

  const std::string kDepth = "вложенность массивов и объектов глубже 64 уровней";
  for (const std::string& text :
       {repeat("[", 65) + repeat("]", 65), repeat("{\"a\":", 65) + "0" + repeat("}", 65), repeat("[", 1 << 20)}) {
    auto v = json::readFirst(text);
    ASSERT_FALSE(v.ok());
    EXPECT_EQ(v.error().message(), kDepth);
  }
}

// Counting stops the text at the value that would pass the limit: the
// 1 MiB texts here are refused after a few values, whatever follows.
TEST(ReadFirst, UnitLimitCountsBoxedValuesFourTimes) {
  const json::ReadLimits limits{64, 40};
  struct Case {
    std::string text;
    bool ok;
  };
  const Case cases[] = {
      {zeros(36), true},  // 36 numbers + the array
      {zeros(37), false},
      {"[" + repeat("\"\",", 8) + "\"\"]", true},  // 9 strings + the array
      {"[" + repeat("[],", 9) + "[]]", false},     // 10 arrays + the array
      // 4 + (4+1) + (4+4+2) + (4+4+(4+4)) + (4+1) = 40
      {R"({"a":1,"b":[1,2],"c":{"d":"e","f":1}})", true},
      {R"({"a":1,"b":[1,2],"c":{"d":"e","f":[]}})", false},
      {zeros(1 << 19), false},
      {"[" + repeat("{},", 1 << 18) + "{}]", false},
  };
  for (const Case& c : cases) {
    auto v = json::readFirst(c.text, limits);
    EXPECT_EQ(v.ok(), c.ok) << c.text.substr(0, 60);
    if (!c.ok && !v.ok()) {
      EXPECT_EQ(v.error().message(), json::unitsMessage(limits));
    }
  }
}

// The default limits admit a chart of 10^6 values as a flat list and as
// subgroups of two.
TEST(ReadFirst, LargeChartsFitTheDefaultLimits) {
  auto flat = json::readFirst("{\"values\":" + zeros(1'000'000) + "}");
  ASSERT_TRUE(flat.ok()) << flat.error().message();
  EXPECT_EQ(flat->at("values").size(), 1'000'000u);

  auto pairs = json::readFirst("{\"subgroups\":[" + repeat("[1,2],", 499'999) + "[1,2]]}");
  ASSERT_TRUE(pairs.ok()) << pairs.error().message();
  EXPECT_EQ(pairs->at("subgroups").size(), 500'000u);
}

// dispose frees nested trees (deep and wide) and leaves the value null, so
// a handler can drop a large answer before the connection moves on.
TEST(Dispose, LeavesNullForAnyTree) {
  auto deep = json::readFirst(repeat("[", 64) + repeat("]", 64));
  ASSERT_TRUE(deep.ok()) << deep.error().message();
  auto wide = json::readFirst(R"({"a":[[1,{"b":[2,3]}],{}],"c":"x","d":{"e":[]}})");
  ASSERT_TRUE(wide.ok()) << wide.error().message();
  Json scalar = 5;
  for (Json* v : {&*deep, &*wide, &scalar}) {
    json::dispose(*v);
    EXPECT_TRUE(v->is_null());
  }
}

}  // namespace
