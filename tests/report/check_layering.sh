#!/usr/bin/env bash
# The workbook builders build workbooks only: src/report includes nothing
# from the endpoints, the configuration, the transport or the store's
# operations (its record types are allowed), links none of them, and calls
# no analysis or configuration function: the report routes hand it the
# finished figures and texts.
#   check_layering.sh SOURCE_DIR
set -u
dir="$1/src/report"
fail=0
report() {
  if [ -n "$2" ]; then
    echo "$1:"
    echo "$2"
    fail=1
  fi
}
report "включает модули выше или сбоку" \
  "$(grep -nE '#include "(api|refdata|http|json|auth|web|app)/' "$dir"/*.h "$dir"/*.cpp)"
report "включает хранилище помимо его записей" \
  "$(grep -nE '#include "store/' "$dir"/*.h "$dir"/*.cpp | grep -vE 'store/(records|journal_records)\.h"')"
report "вызывает расчёт или конфигурацию" \
  "$(grep -nE '(refdata::|Load\(|Analyse[A-Za-z]*Chart\(|Compute(ARM|ANOVA|Range|Bias|Linearity|Type1|Stability)\(|ConfiguredThresholds\(|ApplyThresholds\(|VariableConclusion\(|DetectRules\()' "$dir"/*.h "$dir"/*.cpp)"
report "связан с модулями выше или сбоку" \
  "$(grep -nE 'target_link_libraries\(report .*\b(api|refdata|store|http|json)\b' "$dir/CMakeLists.txt")"
exit "$fail"
