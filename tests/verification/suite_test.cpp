// The verification suite: every certified case reaches its bar through the
// program's own functions; a case whose certified value or data cannot be
// read fails with the reason, never passes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "verification/cases.h"
#include "verification/constructed.h"

namespace verification {
namespace {

using ::testing::HasSubstr;

std::vector<CaseResult> RunAll(util::EmbeddedFiles data) {
  std::vector<CaseResult> out;
  for (const Case& c : Suite(data)) out.push_back(RunCase(c));
  return out;
}

const CaseResult* Find(const std::vector<CaseResult>& results, std::string_view name, std::string_view quantity) {
  for (const CaseResult& r : results) {
    if (r.Name == name && r.Quantity == quantity) return &r;
  }
  return nullptr;
}

TEST(Suite, EveryCaseReachesItsBar) {
  const std::vector<CaseResult> results = RunAll(DataFiles());
  for (const CaseResult& r : results) {
    EXPECT_TRUE(r.Passed) << r.Group << " · " << r.Name << " · " << r.Quantity << ": certified " << r.Certified
                          << ", computed " << r.Computed.value_or("—") << ", LRE "
                          << (r.LRE ? std::to_string(*r.LRE) : "—") << ", " << r.Required << "; " << r.Note;
  }
  // The sets the suite must hold, each with its figures.
  for (const char* name : {"Lew", "Lottery", "Mavro", "Michelso", "NumAcc1", "NumAcc2", "NumAcc3", "NumAcc4"}) {
    EXPECT_NE(Find(results, name, "стандартное отклонение (n − 1)"), nullptr) << name;
  }
  for (const char* name : {"SiRstv", "SmLs01", "SmLs05", "SmLs09", "AtmWtAg"}) {
    EXPECT_NE(Find(results, name, "F"), nullptr) << name;
  }
  // The published figures the issue quotes, to their digits.
  const CaseResult* michelso = Find(results, "Michelso", "стандартное отклонение (n − 1)");
  ASSERT_NE(michelso, nullptr);
  EXPECT_EQ(michelso->Certified, "0.0790105478190518");
  EXPECT_GE(*michelso->LRE, 9);
  const CaseResult* sirstvF = Find(results, "SiRstv", "F");
  ASSERT_NE(sirstvF, nullptr);
  EXPECT_EQ(sirstvF->Certified, "1.18046237440255E+00");
  // Data that a double cannot hold: the lower bar, said why.
  const CaseResult* smls07 = Find(results, "SmLs07", "F");
  ASSERT_NE(smls07, nullptr);
  EXPECT_EQ(smls07->Required, "LRE ≥ 3,5");
  EXPECT_THAT(smls07->Note, HasSubstr("13 постоянных старших цифр"));
}

// The program's data files with one replaced (or removed when text is null).
std::vector<util::EmbeddedFile> AlteredData(std::string_view path, const char* text) {
  std::vector<util::EmbeddedFile> out;
  for (const util::EmbeddedFile& f : DataFiles()) {
    if (f.Path != path) {
      out.push_back(f);
    } else if (text != nullptr) {
      out.push_back({f.Path, text});
    }
  }
  return out;
}

TEST(Suite, UnreadableCertifiedValuesAndDataFailTheirCases) {
  static const char* const kLew = "observations 3\nmean -177,435\nsd 1\ndata\n1\n2\n3\n";
  std::vector<util::EmbeddedFile> lew = AlteredData("Lew.txt", kLew);
  std::vector<CaseResult> r = RunAll(lew);
  const CaseResult* mean = Find(r, "Lew", "среднее");
  ASSERT_NE(mean, nullptr);
  EXPECT_FALSE(mean->Passed);
  EXPECT_EQ(mean->Note, "аттестованное значение не прочитано: «-177,435»");
  EXPECT_TRUE(Find(r, "Lew", "число наблюдений")->Passed);

  static const char* const kBadData = "observations 2\nmean 1\nsd 1\ndata\n1\nx\n";
  std::vector<util::EmbeddedFile> garbled = AlteredData("Lottery.txt", kBadData);
  r = RunAll(garbled);
  EXPECT_FALSE(Find(r, "Lottery", "среднее")->Passed);
  EXPECT_EQ(Find(r, "Lottery", "среднее")->Note, "не вычислено: данные не прочитаны: строка 6 «x»");

  std::vector<util::EmbeddedFile> missing = AlteredData("SiRstv.dat", nullptr);
  r = RunAll(missing);
  const CaseResult* f = Find(r, "SiRstv", "F");
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->Passed);
  EXPECT_THAT(f->Note, HasSubstr("нет файла данных SiRstv.dat"));
}

TEST(RunCase, GradesEachKindOfBar) {
  const auto value = [](double v) { return [v]() -> util::Result<double> { return v; }; };
  struct Row {
    const char* What;
    std::string Certified;
    double Computed;
    Requirement Bar;
    bool Passed;
    std::string Required;
  } rows[] = {
      {"LRE reached", "0.1", 0.1 + 1e-11, MinLRE(9), true, "LRE ≥ 9"},
      {"LRE missed", "0.1", 0.1 + 1e-9, MinLRE(9), false, "LRE ≥ 9"},
      {"exact count", "200", 200, kExact, true, "точно"},
      {"count off by one", "200", 199, kExact, false, "точно"},
      {"within half of the last digit", "74.001", 74.0014, kDigitsGiven, true, "до указанных цифр (±0,0005)"},
      {"beyond half of the last digit", "74.001", 74.0016, kDigitsGiven, false, "до указанных цифр (±0,0005)"},
      {"absolute bar at zero", "0", 5e-7, Within(1e-6), true, "|x − c| ≤ 1e-06"},
      {"absolute bar missed", "0", 2e-6, Within(1e-6), false, "|x − c| ≤ 1e-06"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.What);
    const CaseResult r = RunCase({"g", "n", "q", row.Certified, value(row.Computed), row.Bar, ""});
    EXPECT_EQ(r.Passed, row.Passed);
    EXPECT_EQ(r.Required, row.Required);
    EXPECT_TRUE(r.Computed.has_value());
  }
  // c = 0: the absolute error; equal values: 15.
  EXPECT_DOUBLE_EQ(LogRelativeError(1e-7, 0), 7);
  EXPECT_EQ(LogRelativeError(0.1, 0.1), 15);
  EXPECT_NEAR(LogRelativeError(100.001, 100), 5, 1e-9);
  // A computation that fails, or gives no finite number, fails the case.
  const CaseResult failed = RunCase(
      {"g", "n", "q", "1", []() -> util::Result<double> { return util::Error("нет данных"); }, kExact, ""});
  EXPECT_FALSE(failed.Passed);
  EXPECT_EQ(failed.Note, "не вычислено: нет данных");
  EXPECT_FALSE(failed.Computed.has_value());
  const CaseResult nan = RunCase({"g", "n", "q", "1", value(std::numeric_limits<double>::quiet_NaN()), MinLRE(1), ""});
  EXPECT_FALSE(nan.Passed);
  EXPECT_EQ(nan.Note, "вычислено не конечное число");
}

TEST(Constructed, FollowThePublishedRules) {
  EXPECT_EQ(NumAcc(1), (std::vector<double>{10000001, 10000003, 10000002}));
  const std::vector<double> acc4 = NumAcc(4);
  ASSERT_EQ(acc4.size(), 1001u);
  EXPECT_EQ(acc4[0], 10000000.2);
  EXPECT_EQ(acc4[1], 10000000.1);
  EXPECT_EQ(acc4[1000], 10000000.3);
  const std::vector<std::vector<double>> smls = SmLs(8);
  ASSERT_EQ(smls.size(), 9u);
  for (const auto& g : smls) EXPECT_EQ(g.size(), 201u);
  EXPECT_EQ(smls[0][0], 1000000000000.4);
  EXPECT_EQ(smls[1][0], 1000000000000.3);
  EXPECT_EQ(smls[1][1], 1000000000000.2);
  EXPECT_EQ(smls[1][2], 1000000000000.4);
  EXPECT_EQ(smls[2][0], 1000000000000.5);
  const std::vector<double> ninth = SmLs(1)[8];  // centred on 1.5: 1.5, 1.4, 1.6, …, 1.4, 1.6
  ASSERT_EQ(ninth.size(), 21u);
  EXPECT_EQ(ninth[19], 1.4);
  EXPECT_EQ(ninth[20], 1.6);
}

}  // namespace
}  // namespace verification
