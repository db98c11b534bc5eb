// NIST Statistical Reference Datasets (https://www.itl.nist.gov/div898/strd/):
// univariate summary statistics and balanced one-way analysis of variance.
// The observed sets are carried as files (data/); NumAcc1–4 and SmLs01–09 are
// built by their published rules (constructed.h) with the certified values
// NIST gives for them. Required LRE: 9 for the lower and average levels of
// difficulty, 8 for NumAcc4, 3,5 for SmLs07–09; counts and degrees of freedom
// exactly.
#include <memory>

#include "compute/descriptive.h"
#include "msa/anova_sums.h"
#include "util/format.h"
#include "verification/cases.h"
#include "verification/constructed.h"
#include "verification/strd_file.h"

namespace verification {

namespace {

constexpr std::string_view kUnivariate = "NIST StRD: описательные статистики";
constexpr std::string_view kAnova = "NIST StRD: однофакторный дисперсионный анализ";
constexpr double kBar = 9;
constexpr double kBarNumAcc4 = 8;
constexpr double kBarSmLsHigh = 3.5;
constexpr std::string_view kSmLsHighRemark =
    "13 постоянных старших цифр: сами данные (1000000000000,4 …) в двойной точности хранятся лишь с "
    "≈4 верными цифрами отклонений";

util::Result<std::string_view> FileText(util::EmbeddedFiles data, std::string_view name) {
  for (const util::EmbeddedFile& f : data) {
    if (f.Path == name) return f.Data;
  }
  return util::Error(util::Format("нет файла данных %s", name));
}

using Values = std::shared_ptr<const util::Result<std::vector<double>>>;
using Groups = std::shared_ptr<const util::Result<std::vector<std::vector<double>>>>;

void AddUnivariate(std::vector<Case>& out, const std::string& name, Values values, const std::string& n,
                   const std::string& mean, const std::string& sd, double bar) {
  const auto describe = [values]() -> util::Result<compute::Descriptive> {
    if (!*values) return values->error();
    return compute::Describe(**values);
  };
  out.push_back({std::string(kUnivariate), name, "число наблюдений", n,
                 [describe]() -> util::Result<double> {
                   auto d = describe();
                   if (!d) return d.error();
                   return static_cast<double>(d->N);
                 },
                 kExact, ""});
  out.push_back({std::string(kUnivariate), name, "среднее", mean,
                 [describe]() -> util::Result<double> {
                   auto d = describe();
                   if (!d) return d.error();
                   return d->Mean;
                 },
                 MinLRE(bar), ""});
  out.push_back({std::string(kUnivariate), name, "стандартное отклонение (n − 1)", sd,
                 [describe]() -> util::Result<double> {
                   auto d = describe();
                   if (!d) return d.error();
                   return d->SD;
                 },
                 MinLRE(bar), ""});
}

struct AnovaCertified {
  std::string DfBetween, SSBetween, MSBetween, F, DfWithin, SSWithin, MSWithin;
};

void AddAnova(std::vector<Case>& out, const std::string& name, Groups groups, const AnovaCertified& c, double bar,
              std::string_view remark) {
  using Pick = double (*)(const msa::OneWaySums&);
  const auto make = [&](std::string_view quantity, const std::string& certified, Pick pick, Requirement req) {
    out.push_back({std::string(kAnova), name, std::string(quantity), certified,
                   [groups, pick]() -> util::Result<double> {
                     if (!*groups) return groups->error();
                     return pick(msa::OneWay(**groups));
                   },
                   req, std::string(remark)});
  };
  make(
      "ст. свободы между группами", c.DfBetween,
      [](const msa::OneWaySums& s) { return static_cast<double>(s.DfBetween); }, kExact);
  make(
      "ст. свободы внутри групп", c.DfWithin, [](const msa::OneWaySums& s) { return static_cast<double>(s.DfWithin); },
      kExact);
  make(
      "SS между группами", c.SSBetween, [](const msa::OneWaySums& s) { return s.Between; }, MinLRE(bar));
  make(
      "MS между группами", c.MSBetween, [](const msa::OneWaySums& s) { return s.MSBetween(); }, MinLRE(bar));
  make(
      "SS внутри групп", c.SSWithin, [](const msa::OneWaySums& s) { return s.Within; }, MinLRE(bar));
  make(
      "MS внутри групп", c.MSWithin, [](const msa::OneWaySums& s) { return s.MSWithin(); }, MinLRE(bar));
  make(
      "F", c.F, [](const msa::OneWaySums& s) { return s.F(); }, MinLRE(bar));
}

template <class T>
std::shared_ptr<const util::Result<T>> Shared(util::Result<T> r) {
  return std::make_shared<const util::Result<T>>(std::move(r));
}

void AddUnivariateFile(std::vector<Case>& out, util::EmbeddedFiles data, const std::string& name) {
  auto text = FileText(data, name + ".txt");
  util::Result<UnivariateSet> set = text ? ReadUnivariate(*text) : util::Result<UnivariateSet>(text.error());
  if (!set) {
    AddUnivariate(out, name, Shared(util::Result<std::vector<double>>(set.error())), "", "", "", kBar);
    return;
  }
  AddUnivariate(out, name, Shared(util::Result<std::vector<double>>(set->Values)), set->Observations, set->Mean,
                set->SD, kBar);
}

void AddAnovaFile(std::vector<Case>& out, util::EmbeddedFiles data, const std::string& name) {
  auto text = FileText(data, name + ".dat");
  util::Result<AnovaSet> set = text ? ReadAnova(*text) : util::Result<AnovaSet>(text.error());
  if (!set) {
    AddAnova(out, name, Shared(util::Result<std::vector<std::vector<double>>>(set.error())), {}, kBar, "");
    return;
  }
  const AnovaCertified c{set->DfBetween, set->SSBetween, set->MSBetween, set->F,
                         set->DfWithin,  set->SSWithin,  set->MSWithin};
  AddAnova(out, name, Shared(util::Result<std::vector<std::vector<double>>>(set->Groups)), c, kBar, "");
}

}  // namespace

std::vector<Case> StrdCases(util::EmbeddedFiles data) {
  std::vector<Case> out;
  for (const char* name : {"Lew", "Lottery", "Mavro", "Michelso"}) AddUnivariateFile(out, data, name);
  // NumAcc1–4: certified mean and standard deviation by construction.
  AddUnivariate(out, "NumAcc1", Shared(util::Result<std::vector<double>>(NumAcc(1))), "3", "10000002", "1", kBar);
  AddUnivariate(out, "NumAcc2", Shared(util::Result<std::vector<double>>(NumAcc(2))), "1001", "1.2", "0.1", kBar);
  AddUnivariate(out, "NumAcc3", Shared(util::Result<std::vector<double>>(NumAcc(3))), "1001", "1000000.2", "0.1", kBar);
  AddUnivariate(out, "NumAcc4", Shared(util::Result<std::vector<double>>(NumAcc(4))), "1001", "10000000.2", "0.1",
                kBarNumAcc4);

  AddAnovaFile(out, data, "SiRstv");
  // SmLs01–09: the certified table of each size (21, 201, 2001 values a group).
  static const AnovaCertified kSmLs[] = {
      {"8", "1.68000000000000E+00", "2.10000000000000E-01", "2.10000000000000E+01", "180", "1.80000000000000E+00",
       "1.00000000000000E-02"},
      {"8", "1.60800000000000E+01", "2.01000000000000E+00", "2.01000000000000E+02", "1800", "1.80000000000000E+01",
       "1.00000000000000E-02"},
      {"8", "1.60080000000000E+02", "2.00100000000000E+01", "2.00100000000000E+03", "18000", "1.80000000000000E+02",
       "1.00000000000000E-02"},
  };
  for (int k = 1; k <= 9; ++k) {
    const bool high = k >= 7;
    AddAnova(out, util::Format("SmLs0%d", k), Shared(util::Result<std::vector<std::vector<double>>>(SmLs(k))),
             kSmLs[(k - 1) % 3], high ? kBarSmLsHigh : kBar, high ? kSmLsHighRemark : "");
  }
  AddAnovaFile(out, data, "AtmWtAg");
  return out;
}

}  // namespace verification
