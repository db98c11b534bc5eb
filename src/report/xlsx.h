// The protocol workbook of a control chart, served at /api/report/xlsx: the
// chart as the caller analysed it from the posted data under the current
// configuration (figures, status, rule signals and conclusion), with the
// posted chart pictures, the process events and the signatures. Attribute
// charts ("P", "NP", "C", "U") have their own protocol (xlsx_attribute.h).
//
// Builds keep no state; each creates, uses and releases its own workbook.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compute/analysis.h"
#include "compute/charts.h"
#include "compute/types.h"
#include "report/meta.h"
#include "report/pieces.h"
#include "util/error.h"

namespace report {

// A process event shown on the protocol.
struct ReportEvent {
  std::int64_t PointIndex = 0;  // after this point (from 1); ≤ 0: before the first
  std::string EventType;
  std::string Comment;
  std::string CreatedBy;
};

// The body of /api/report/xlsx. Missing members take their zero values.
struct Request {
  Meta Info;
  std::string ParamName;
  std::string Unit;
  std::string ChartType;
  std::vector<double> Values;
  compute::Subgroups SubgroupValues;
  std::vector<std::int64_t> Counts;
  std::vector<std::int64_t> SampleSizes;
  std::int64_t SampleSize = 0;
  compute::Tolerances Tolerance;  // a side sent as null has no limit (HasUSL/HasLSL false)
  bool HasNominal = true;         // false when the nominal was sent as null
  std::string Distribution;       // the capability model, as /api/compute takes it; empty: "normal"
  std::string ChartPNG;
  std::string HistPNG;
  std::vector<ReportEvent> Events;
  std::string Instrument;
  std::string InstrumentVerifiedUntil;
  // Decimals of the characteristic's figures (0…6): the tolerance and the
  // raw values get them, levels and limits one more. None: 3 for all, the
  // values in the general format.
  std::optional<std::int64_t> Decimals;
  std::optional<std::int64_t> BaselineID;  // Phase II: the baseline the limits were fixed by
  std::string LimitsOrigin;                // where the limits came from, as the sheet says it
};

// The workbook's bytes of a variable chart analysed with the tolerance test
// AnyLimitNonZero. Errors: a sheet that cannot be created, serialisation.
util::Result<std::string> BuildXLSX(const Request& req, const compute::ChartAnalysis& analysed,
                                    const Signatures& signs);

// The line of one event: "после т.%d" (or "до 1-й точки"), " · " type,
// " — " comment and " (" author ")" when given.
std::string EventLine(const ReportEvent& e);

// The rule signals of both charts of a result analysed under the configured
// rule set (compute::AnalyseVariableChart): the upper chart's points around
// its centre line with zone sigma (UCL − CL)/3, the lower chart's without
// zones. (The chart computation alone leaves them empty.)
struct SPCRuleHits {
  const std::vector<compute::RuleHit>& Upper;
  const std::vector<compute::RuleHit>& Lower;
  size_t Count() const { return Upper.size() + Lower.size(); }
};
SPCRuleHits SpcRuleHits(const compute::Result& analysed);

// The rule signals of both charts of an analysed result, upper first, as
// one line: "<rule> (<X or the lower label>): т. <points from 1>" joined by
// " · "; "" without signals.
std::string RuleSummary(std::string_view lowerLabel, const std::vector<compute::RuleHit>& upper,
                        const std::vector<compute::RuleHit>& lower);

// The normality line: A²* with 3 decimals and a comma, " (порог 0,752) — " + verdict when the test was
// performed, else the test's note.
std::string NormalityLine(const compute::NormalityCheck& n);

}  // namespace report
