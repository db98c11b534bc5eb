#include "aqdef/reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "aqdef/encoding.h"
#include "aqdef/number.h"

namespace {

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(KVARTA_AQDEF_DATA) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

util::Result<aqdef::File> ReadFiles(const std::vector<std::pair<std::string, std::string>>& files,
                                    size_t maxValues = aqdef::kMaxValues) {
  aqdef::Reader reader(maxValues);
  for (const auto& [name, bytes] : files)
    if (auto st = reader.Feed(name, bytes); !st) return st.error();
  return reader.Finish();
}

std::vector<std::string> Texts(const aqdef::Characteristic& c) {
  std::vector<std::string> out;
  for (const auto& v : c.Values) out.push_back(v.Text + "/" + std::to_string(v.Attribute));
  return out;
}

// The known file: one part, three characteristics (nominal 1,5 / 3,0 / 4,5,
// limits 1,0…2,0 / 2,0…4,0 / 3,0…6,0; the third by allowances), three
// measured parts, written as K-fields, as a description with compact value
// lines, and in Windows-1251.
TEST(AqdefReader, KnownFileInEveryForm) {
  struct Case {
    const char* What;
    std::vector<std::string> Files;
    const char* Encoding;
  } cases[] = {
      {"K-fields", {"three.dfq"}, "UTF-8"},
      {"description and compact values", {"three.dfd", "three.dfx"}, "UTF-8"},
      {"values before their description", {"three.dfx", "three.dfd"}, nullptr},
      {"Windows-1251", {"three-1251.dfq"}, "Windows-1251"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& f : c.Files) files.emplace_back(f, Fixture(f));
    auto file = ReadFiles(files);
    if (c.Encoding == nullptr) {
      ASSERT_FALSE(file.ok());
      continue;
    }
    ASSERT_TRUE(file.ok()) << file.error().message();
    EXPECT_EQ(file->Encoding, c.Encoding);
    ASSERT_EQ(file->Parts.size(), 1u);
    const aqdef::Part& part = file->Parts[0];
    EXPECT_EQ(part.Number, "ВТ-101.02");
    EXPECT_EQ(part.Name, "Втулка");
    ASSERT_EQ(part.Characteristics.size(), 3u);
    const double nominal[] = {1.5, 3.0, 4.5}, lower[] = {1.0, 2.0, 3.0}, upper[] = {2.0, 4.0, 6.0};
    const char* names[] = {"Диаметр", "Длина", "Высота"};
    for (int i = 0; i < 3; ++i) {
      const aqdef::Characteristic& ch = part.Characteristics[i];
      EXPECT_EQ(ch.Number, std::to_string(i + 1));
      EXPECT_EQ(ch.Name, names[i]);
      EXPECT_EQ(ch.Nominal, nominal[i]);
      EXPECT_EQ(ch.Lower, lower[i]);
      EXPECT_EQ(ch.Upper, upper[i]);
      EXPECT_EQ(ch.Unit, "мм");  // K2142/1 for the first, K2142/0 for the rest
    }
    EXPECT_EQ(part.Characteristics[0].Decimals, 2);
    EXPECT_EQ(Texts(part.Characteristics[0]), (std::vector<std::string>{"1,52/0", "1,48/129", "1,50/0"}));
    EXPECT_EQ(Texts(part.Characteristics[1]), (std::vector<std::string>{"3,01/0", "2,97/0", "3,05/256"}));
    const aqdef::Value& first = part.Characteristics[0].Values[0];
    EXPECT_EQ(first.Date, "12.08.2026/15:23:45");
    EXPECT_EQ(first.Batch, "П-17");
    EXPECT_EQ(first.Operator, "Иванов");
    EXPECT_EQ(first.Gauge, "ШЦ-1");
    EXPECT_EQ(part.Characteristics[2].Values.back().Batch, "П-18");
    EXPECT_EQ(file->ValueCount, 9u);
    EXPECT_TRUE(file->Notes.empty());
  }
}

// Hand-made files: what each reads as, or where reading stops.
TEST(AqdefReader, EdgeCases) {
  const std::string head = "K0100 2\nK2001/1 A\nK2001/2 B\n";
  struct Case {
    const char* What;
    std::string Text;
    std::string Want;  // "" when the file reads
    std::vector<std::string> First = {}, Second = {};
  } cases[] = {
      {"missing index is 1, /0 applies to the last value of all",
       "K2001 A\nK2001/2 B\nK0001 1.1\nK0001/2 2.2\nK0002/0 129\n",
       "",
       {"1.1/129"},
       {"2.2/129"}},
      {"skipped and excluded codes are kept with their code",
       head + "K0001/1 0\nK0002/1 256\nK0001/1 5\nK0002/1 255\n",
       "",
       {"0/256", "5/255"},
       {}},
      {"compact line with an empty chunk",
       head + "1,1\x14"
              "0\x0F\n\x0F"
              "2,2\n",
       "",
       {"1,1/0"},
       {"2,2/0"}},
      {"missing K0100", "K2001/1 A\nK0001/1 1\n", "", {"1/0"}, {}},
      {"one characteristic, a value per line", "K2001/1 A\n1,5\n2,5\n", "", {"1,5/0", "2,5/0"}, {}},
      {"Windows line ends and blank lines", "K2001/1 A\r\n\r\nK0001/1 1\r\n", "", {"1/0"}, {}},
      {"value of a characteristic that does not exist", head + "K0001/3 1\n",
       "f.dfq, строка 4, поле K0001/3: характеристика 3 не описана в файле"},
      {"characteristic beyond K0100", head + "K2002/3 C\n",
       "f.dfq, строка 4, поле K2002/3: характеристики 3 нет — по K0100 их 2"},
      {"compact line longer than the description",
       head + "1\x0F"
              "2\x0F"
              "3\n",
       "f.dfq, строка 4: значений в строке больше, чем характеристик (2)"},
      {"stray line", head + "Протокол измерений\n",
       "f.dfq, строка 4: строка не является полем K и строкой значений: \"Протокол измерений\""},
      {"value that is not a number", head + "K0001/1 1.2.3\n", "f.dfq, строка 4, поле K0001/1: не число: \"1.2.3\""},
      {"limit that is not a number", head + "K2110/2 abc\n", "f.dfq, строка 4, поле K2110/2: не число: \"abc\""},
      {"decimals that are not a whole number", head + "K2022/1 2,5\n",
       "f.dfq, строка 4, поле K2022/1: не целое число: \"2,5\""},
      {"attribute before its value", head + "K0002/1 0\n",
       "f.dfq, строка 4, поле K0002/1: поле значения без K0001 перед ним"},
      {"allowance without a nominal", head + "K2112/1 -0.1\n",
       "f.dfq, строка 4, поле K2112/1: допуск задан отклонением, но номинал K2101 не указан"},
      {"unknown kind", head + "K2004/1 7\n",
       "f.dfq, строка 4, поле K2004/1: вид признака должен быть 0 (количественный) или 1 (альтернативный): \"7\""},
      {"no characteristics", "K1001 X\n", "в файле нет ни одной характеристики (полей K2xxx)"},
      {"empty file", "\r\n", "f.dfq: файл пуст"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    auto file = ReadFiles({{"f.dfq", c.Text}});
    if (!c.Want.empty()) {
      ASSERT_FALSE(file.ok());
      EXPECT_EQ(file.error().message(), c.Want);
      continue;
    }
    ASSERT_TRUE(file.ok()) << file.error().message();
    const auto& chars = file->Parts.at(0).Characteristics;
    EXPECT_EQ(Texts(chars.at(0)), c.First);
    if (chars.size() > 1) {
      EXPECT_EQ(Texts(chars[1]), c.Second);
    }
  }
}

TEST(AqdefReader, NotesWhatItPassedOver) {
  auto missing = ReadFiles({{"f.dfq", "K2001/1 A\n"}});
  ASSERT_TRUE(missing.ok());
  EXPECT_EQ(
      missing->Notes,
      std::vector<std::string>{"Число характеристик (K0100) в файле не указано — характеристики определены по полям."});
  auto fewer = ReadFiles({{"f.dfq", "K0100 3\nK2001/1 A\n"}});
  ASSERT_TRUE(fewer.ok());
  EXPECT_EQ(fewer->Notes, std::vector<std::string>{"По K0100 характеристик 3, описано 1."});
}

// The limit stops reading at the value past it, wherever the file goes on.
TEST(AqdefReader, StopsAtTheValuePastTheLimit) {
  std::string text = "K2001/1 A\n";
  for (int i = 0; i < 5; ++i) text += "K0001/1 1\n";
  EXPECT_TRUE(ReadFiles({{"f.dfq", text}}, 5).ok());
  auto over = ReadFiles({{"f.dfq", text + "K0001/1 1\nthe rest is never read\n"}}, 5);
  ASSERT_FALSE(over.ok());
  EXPECT_TRUE(over.error().Is(aqdef::ErrTooManyValues));
  EXPECT_EQ(over.error().message(), "f.dfq, строка 7, поле K0001/1: значений больше 5 — импорт отклонён");
}

TEST(AqdefNumber, DecimalPointOrComma) {
  struct Case {
    const char* Text;
    std::optional<double> Want;
  } cases[] = {{"1,5", 1.5},
               {"-.1", -0.1},
               {"+2.5E-3", 0.0025},
               {"10", 10.0},
               {"1 000,5", std::nullopt},
               {"1.000,5", std::nullopt},
               {"inf", std::nullopt},
               {"", std::nullopt},
               {"1e", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(aqdef::ParseNumber(c.Text), c.Want) << c.Text;
}

TEST(AqdefEncoding, Utf8WhenWellFormedElseWindows1251) {
  EXPECT_EQ(aqdef::DecodeText("\xEF\xBB\xBF"
                              "Длина")
                .Text,
            "Длина");
  auto cp1251 = aqdef::DecodeText("\xC4\xEB\xE8\xED\xE0 \xB9\xA8");  // "Длина №Ё"
  EXPECT_EQ(cp1251.Used, aqdef::Encoding::Windows1251);
  EXPECT_EQ(cp1251.Text, "Длина №Ё");
}

}  // namespace
