#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "json/json.h"

namespace {

using json::Json;

std::string Repeat(std::string_view unit, size_t n) {
  std::string out;
  out.reserve(unit.size() * n);
  for (size_t i = 0; i < n; ++i) out += unit;
  return out;
}

// "[0,0,…,0]" with n zeros.
std::string Zeros(size_t n) { return "[" + Repeat("0,", n - 1) + "0]"; }

TEST(ReadFirst, ReadsOneValueAndIgnoresTheRest) {
  auto v = json::ReadFirst(R"(  {"a":[1,2.5,"x",true,null],"b":{"c":-3}} trailing {)");
  ASSERT_TRUE(v.ok()) << v.error().message();
  EXPECT_EQ(v->dump(), R"({"a":[1,2.5,"x",true,null],"b":{"c":-3}})");
}

TEST(ReadFirst, EmptyAndBrokenTexts) {
  struct Case {
    std::string Text;
    std::string Message;
  };
  const Case cases[] = {
      {"", "пустое тело запроса"},
      {" \r\n\t", "пустое тело запроса"},
      {"[1,", "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal"},
      {"{\"a\" 1}", "syntax error while parsing object separator - unexpected number literal; expected ':'"},
  };
  for (const Case& c : cases) {
    auto v = json::ReadFirst(c.Text);
    ASSERT_FALSE(v.ok()) << c.Text;
    EXPECT_NE(v.error().message().find(c.Message), std::string::npos) << v.error().message();
    EXPECT_EQ(v.error().message().find("[json.exception"), std::string::npos) << v.error().message();
  }
}

// Members are kept in their order; a repeated member keeps its first place
// and takes the last value, in small objects and in indexed large ones.
TEST(ReadFirst, RepeatedMembersKeepTheirPlaceAndTakeTheLastValue) {
  auto small = json::ReadFirst(R"({"b":1,"a":2,"b":[3],"c":4})");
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
  auto large = json::ReadFirst(text);
  ASSERT_TRUE(large.ok());
  EXPECT_EQ(large->dump(), expected.dump());
}

TEST(ReadFirst, DepthLimit) {
  const std::string deepest = Repeat("[", 64) + Repeat("]", 64);
  auto ok = json::ReadFirst(deepest);
  ASSERT_TRUE(ok.ok()) << ok.error().message();

  const std::string kDepth = "вложенность массивов и объектов глубже 64 уровней";
  for (const std::string& text :
       {Repeat("[", 65) + Repeat("]", 65), Repeat("{\"a\":", 65) + "0" + Repeat("}", 65), Repeat("[", 1 << 20)}) {
    auto v = json::ReadFirst(text);
    ASSERT_FALSE(v.ok());
    EXPECT_EQ(v.error().message(), kDepth);
  }
}

// Counting stops the text at the value that would pass the limit: the
// 1 MiB texts here are refused after a few values, whatever follows.
TEST(ReadFirst, UnitLimitCountsBoxedValuesFourTimes) {
  const json::ReadLimits limits{64, 40};
  struct Case {
    std::string Text;
    bool Ok;
  };
  const Case cases[] = {
      {Zeros(36), true},  // 36 numbers + the array
      {Zeros(37), false},
      {"[" + Repeat("\"\",", 8) + "\"\"]", true},  // 9 strings + the array
      {"[" + Repeat("[],", 9) + "[]]", false},     // 10 arrays + the array
      // 4 + (4+1) + (4+4+2) + (4+4+(4+4)) + (4+1) = 40
      {R"({"a":1,"b":[1,2],"c":{"d":"e","f":1}})", true},
      {R"({"a":1,"b":[1,2],"c":{"d":"e","f":[]}})", false},
      {Zeros(1 << 19), false},
      {"[" + Repeat("{},", 1 << 18) + "{}]", false},
  };
  for (const Case& c : cases) {
    auto v = json::ReadFirst(c.Text, limits);
    EXPECT_EQ(v.ok(), c.Ok) << c.Text.substr(0, 60);
    if (!c.Ok && !v.ok()) {
      EXPECT_EQ(v.error().message(), json::UnitsMessage(limits));
    }
  }
}

// The default limits admit a chart of 10^6 values as a flat list and as
// subgroups of two.
TEST(ReadFirst, LargeChartsFitTheDefaultLimits) {
  auto flat = json::ReadFirst("{\"values\":" + Zeros(1'000'000) + "}");
  ASSERT_TRUE(flat.ok()) << flat.error().message();
  EXPECT_EQ(flat->at("values").size(), 1'000'000u);

  auto pairs = json::ReadFirst("{\"subgroups\":[" + Repeat("[1,2],", 499'999) + "[1,2]]}");
  ASSERT_TRUE(pairs.ok()) << pairs.error().message();
  EXPECT_EQ(pairs->at("subgroups").size(), 500'000u);
}

// dispose frees nested trees (deep and wide) and leaves the value null, so
// a handler can drop a large answer before the connection moves on.
TEST(Dispose, LeavesNullForAnyTree) {
  auto deep = json::ReadFirst(Repeat("[", 64) + Repeat("]", 64));
  ASSERT_TRUE(deep.ok()) << deep.error().message();
  auto wide = json::ReadFirst(R"({"a":[[1,{"b":[2,3]}],{}],"c":"x","d":{"e":[]}})");
  ASSERT_TRUE(wide.ok()) << wide.error().message();
  Json scalar = 5;
  for (Json* v : {&*deep, &*wide, &scalar}) {
    json::Dispose(*v);
    EXPECT_TRUE(v->is_null());
  }
}

}  // namespace
