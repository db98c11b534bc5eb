// The protocol workbook of an attribute control chart (p, np, c, u), built
// for /api/report/xlsx when the request's chartType names one.
#pragma once

#include <string>

#include "compute/types.h"
#include "report/xlsx.h"
#include "util/error.h"

namespace report {

// "P" and "U" from counts and sampleSizes, "NP" from counts and sampleSize,
// any other type as the c chart of counts. The chart's error unchanged.
util::Result<compute::AttributeResult> computeAttribute(const Request& req);

// The workbook's bytes. Errors: the chart's (before any workbook exists), a
// sheet that cannot be created, serialisation.
util::Result<std::string> buildAttributeXLSX(const Request& req);

// The texts of row 34: the upper limit's label and value ("UCL:" and a
// number when all are equal, else "UCL (ступенчатая):" and "%.4f … %.4f"),
// and the lower limit (see the builder). A value without text is a number.
struct LimitCells {
  std::string label;
  std::string text;  // empty: write `number`
  double number = 0;
};
LimitCells upperLimitCells(const compute::AttributeResult& a);
LimitCells lowerLimitCells(const compute::AttributeResult& a);

}  // namespace report
