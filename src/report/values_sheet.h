// The sheet of raw values of a control-chart workbook: every measured value
// as a number, so that the data can be checked or computed again.
#pragma once

#include "report/workbook.h"
#include "report/xlsx.h"

namespace report {

// Adds the sheet "Значения": individual charts (req.Values) one value a row ("№",
// "Значение, <unit>"), subgroup charts (req.SubgroupValues) one subgroup a row ("№ подгруппы",
// "x1" … "xn"). `number` is the values' style (their decimals), null for
// the general format. A request without values adds an empty table. The
// sheet added is not the one the workbook opens on: the caller activates
// its protocol sheet again. Fails only when the sheet cannot be created.
util::Status WriteValuesSheet(Workbook& book, const Request& req, bool subgroupChart, lxw_format* head,
                              lxw_format* number);

}  // namespace report
