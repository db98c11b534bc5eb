// The protocol workbook of a gauge R&R study, served at /api/report/grr: the
// study as the caller computed it from the posted data by its method and
// graded with the configured acceptance thresholds, with the collection
// sheet, the variance components, the verdicts, the conclusion and the
// signatures on one sheet.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "msa/grr.h"
#include "msa/sheet.h"
#include "msa/validate.h"
#include "report/meta.h"
#include "report/pieces.h"
#include "util/error.h"

namespace report {

// The body of /api/report/grr. Missing members take their zero values.
struct GRRRequest {
  Meta Info;
  std::string ParamName;
  std::string Unit;
  std::string Instrument;
  std::string InstrumentVerifiedUntil;
  std::vector<std::string> OperatorNames;
  std::string Method;     // "ARM", "ANOVA" or "RANGE"
  msa::StudyData Data;    // [part][operator][trial] for ARM and ANOVA
  std::vector<double> A;  // RANGE: one reading per part by the first operator
  std::vector<double> B;  // RANGE: by the second
  std::optional<double> USL;
  std::optional<double> LSL;
};

// A computed study with its thresholds applied: one of the two results.
struct GRRStudy {
  std::optional<msa::GRRResult> Crossed;  // ARM, ANOVA
  std::optional<msa::RangeResult> Range;  // RANGE
};

// True for exactly "ARM", "ANOVA" and "RANGE".
bool GrrMethodKnown(std::string_view method);

// The workbook's bytes of the study computed from req (of a known method)
// under the tolerance `tol` and graded with `t`. Errors: a sheet that cannot
// be created, serialisation.
util::Result<std::string> BuildGRRXLSX(const GRRRequest& req, const std::optional<msa::Tolerance>& tol,
                                       const GRRStudy& study, const msa::VerdictThresholds& t, const Signatures& signs);

}  // namespace report
