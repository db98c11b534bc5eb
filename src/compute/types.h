// The records of the SPC computation: chart results, capability, normality,
// histogram, rule hits, attribute charts and the EWMA/CUSUM detectors.
//
// Plain values with public members in the order of their JSON form (the JSON
// encoding lives with the endpoints). Real members may hold NaN or ±Inf where
// the producing function documents it; optional members are absent (JSON
// null) where the record has no value. Positions count from 0.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace compute {

// Chart type codes (text in JSON, in the catalogue and in the snapshots).
inline constexpr std::string_view kChartXMR = "XMR";  // individuals and moving ranges
inline constexpr std::string_view kChartXR = "XR";    // means and ranges
inline constexpr std::string_view kChartXS = "XS";    // means and standard deviations
inline constexpr std::string_view kChartMeR = "MER";  // medians and ranges
inline constexpr std::string_view kChartP = "P";      // fraction nonconforming
inline constexpr std::string_view kChartNP = "NP";    // number nonconforming
inline constexpr std::string_view kChartC = "C";      // nonconformities per sample
inline constexpr std::string_view kChartU = "U";      // nonconformities per unit

// Status codes: the grade of a Cpk.
inline constexpr std::string_view kStatusExcellent = "excellent";
inline constexpr std::string_view kStatusAcceptable = "acceptable";
inline constexpr std::string_view kStatusWarning = "warning";
inline constexpr std::string_view kStatusCritical = "critical";

// Rule-set names of DetectRules.
inline constexpr std::string_view kRuleSetGOST = "GOST";
inline constexpr std::string_view kRuleSetNelson = "NELSON";
inline constexpr std::string_view kRuleSetWE = "WE";

// The tolerance limits of a characteristic. A missing tolerance is all
// zeros; a one-sided one clears HasUSL or HasLSL (the limit's number is then
// ignored). Nominal enters no formula.
struct Tolerances {
  double Nominal = 0;
  double USL = 0;
  double LSL = 0;
  bool HasUSL = true;
  bool HasLSL = true;
};

// The outcome of the Anderson–Darling test (AndersonDarling).
struct NormalityCheck {
  bool Performed = false;
  int N = 0;            // values looked at, set in every case
  double A2Star = 0;    // corrected statistic; 0 when not performed
  double Critical = 0;  // 0.752 from AndersonDarling
  bool Normal = false;  // A2Star <= Critical; true when not performed
  std::string Note;     // why the test was not performed; empty otherwise
};

struct Bin {
  double Lo = 0;
  double Hi = 0;
  int Count = 0;
};

// One point of the fitted normal curve, scaled to counts per bin width.
struct NormalPoint {
  double X = 0;
  double Y = 0;
};

struct Histogram {
  int BinCount = 0;
  std::optional<std::vector<Bin>> Bins;            // absent for no values
  std::optional<std::vector<NormalPoint>> Normal;  // absent when there is no curve
};

// One run rule that fired, with every position where its pattern completed.
struct RuleHit {
  std::string Rule;          // code such as "G2"
  std::string Desc;          // Russian description shown to the user
  std::vector<int> Indices;  // ascending, each at most once
};

// The outcome of one variable control chart (charts.h).
struct Result {
  std::string ChartType;  // "XMR", "XR", "XS" or "MER"
  int N = 0;              // subgroup size; 1 for "XMR"
  std::vector<double> XValues;
  double XBar = 0;
  double UCLX = 0;
  double LCLX = 0;
  std::vector<double> RValues;
  double RBar = 0;
  double UCLR = 0;
  std::optional<double> LCLR;  // absent when the lower chart has no lower limit
  std::string RLabel;          // "MR", "R" or "S"
  double SigmaHat = 0;
  double Cp = 0;
  double Cpk = 0;
  double Pp = 0;
  double Ppk = 0;
  double PpmExpected = 0;
  NormalityCheck Normality;
  std::string Status;  // StatusLevel code
  std::vector<int> OutOfLimitsX;
  std::vector<int> OutOfLimitsR;
  compute::Histogram Histogram;    // filled by the caller (BuildHistogram)
  std::vector<RuleHit> RuleHitsX;  // filled by the caller (DetectRules)
  std::vector<RuleHit> RuleHitsR;  // filled by the caller (DetectRules)
};

// The outcome of one attribute control chart (attribute.h).
struct AttributeResult {
  std::string ChartType;  // "P", "NP", "C" or "U"
  std::vector<double> Points;
  double CL = 0;
  std::vector<double> UCL;                 // one per point
  std::vector<std::optional<double>> LCL;  // one per point; absent where negative
  double CapabilityP = 0;                  // p̄ ("P", "NP"), c̄ ("C"), ū ("U")
  std::vector<int> OutOfLimits;
  std::string AdequacyMsg;        // set by the c chart only; empty otherwise
  std::vector<RuleHit> RuleHits;  // filled by the caller (DetectRules)
};

// The figures a baseline fixes (baseline.h): the chart they were made for,
// its centre line and σ̂, the limits of both charts of the pair and the
// number of points used. Attribute charts: CL is p̄ ("P", "NP"), ū or c̄
// and the other figures are absent (the limits depend on each sample's
// size); SubgroupSize is the sample size of "NP", 0 for "P", "U", "C".
struct FrozenLimits {
  std::string ChartType;
  int SubgroupSize = 0;
  double CL = 0;
  std::optional<double> Sigma;
  std::optional<double> UCL;
  std::optional<double> LCL;
  std::optional<double> CLR;  // R̄, S̄ or MR̄
  std::optional<double> UCLR;
  std::optional<double> LCLR;
  int Points = 0;
};

struct EWMAResult {
  double Lambda = 0;
  double L = 0;
  double Target = 0;
  double Sigma = 0;
  std::vector<double> Z;
  std::vector<double> UCL;
  std::vector<double> LCL;
  std::vector<int> Signals;
};

struct CUSUMResult {
  double K = 0;
  double H = 0;
  double KAbs = 0;
  double HAbs = 0;
  double Target = 0;
  double Sigma = 0;
  std::vector<double> CPlus;
  std::vector<double> CMinus;  // a positive number
  std::vector<int> Signals;
};

}  // namespace compute
