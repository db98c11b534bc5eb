// The protocol workbook of an attribute control chart (p, np, c, u), built
// for /api/report/xlsx when the request's chartType names one.
#pragma once

#include <string>

#include "compute/analysis.h"
#include "compute/types.h"
#include "report/xlsx.h"
#include "util/error.h"

namespace report {

// The workbook's bytes of the chart as the caller analysed it from the
// request's counts. Errors: a sheet that cannot be created, serialisation.
util::Result<std::string> BuildAttributeXLSX(const Request& req, const compute::AttributeAnalysis& analysed,
                                             const Signatures& signs);

// The texts of row 34: the upper limit's label and value ("UCL:" and a
// number when all are equal, else "UCL (ступенчатая):" and "<lo> … <hi>" with 4 decimals and a comma),
// and the lower limit (see the builder). A value without text is a number.
struct LimitCells {
  std::string Label;
  std::string Text;  // empty: write `number`
  double Number = 0;
};
LimitCells UpperLimitCells(const compute::AttributeResult& a);
LimitCells LowerLimitCells(const compute::AttributeResult& a);

}  // namespace report
