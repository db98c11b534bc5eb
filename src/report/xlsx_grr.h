// The protocol workbook of a gauge R&R study, served at /api/report/grr: the
// study recomputed from the posted data by its method, graded with the
// configured acceptance thresholds, with the collection sheet, the variance
// components, the verdicts, the conclusion and the signatures on one sheet.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "msa/grr.h"
#include "msa/sheet.h"
#include "msa/validate.h"
#include "report/meta.h"
#include "util/error.h"

namespace report {

// The body of /api/report/grr. Missing members take their zero values.
struct GRRRequest {
  Meta meta;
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

  // Both limits → the tolerance; neither → none; one → the error
  // "допуск задаётся парой USL+LSL либо не задаётся вовсе".
  util::Result<std::optional<msa::Tolerance>> tolerance() const;
};

// True for exactly "ARM", "ANOVA" and "RANGE".
bool grrMethodKnown(std::string_view method);

// The workbook's bytes. Errors: the tolerance pair, an unknown method
// ("method: ARM, ANOVA или RANGE"), the study's errors (all before any
// workbook exists), a sheet that cannot be created, serialisation.
util::Result<std::string> BuildGRRXLSX(const GRRRequest& req);

}  // namespace report
