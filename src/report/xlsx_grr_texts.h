// The texts and numbers of the GRR protocol workbook: percentages the
// Russian way, verdict labels, operator titles, wrapped-row heights and the
// conclusion.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "msa/grr.h"

namespace report {

// The shortest fixed-point decimal that reads back to v (never an
// exponent), decimal comma: 10 → "10", 0.5908 → "0,5908"; "—" for NaN/Inf.
std::string PctRu(double v);

// "ГОДНО (< a %)", "УСЛОВНО ПРИГОДНО (a–c %)", anything else "НЕГОДНО (> c %)".
std::string GrrVerdictRu(std::string_view verdict, const msa::VerdictThresholds& t);

// The operator's letter by position (A … Z, then "#" and j + 1).
std::string GrrOperatorLetter(int j);
// "Оператор " + letter when no name is given, else letter + " — " + name.
std::string GrrOperatorTitle(const std::vector<std::string>& names, int j);
// Letters, with " — " + name where a name is given, joined by " · "; "" when
// no operator has a name.
std::string GrrOperatorLegend(const std::vector<std::string>& names, int operators);

// 15 points per line, one line more than the paragraphs (split at line
// feeds) need at max(width, 20) code points a line; 20 … 400 points.
double GrrWrapHeight(std::string_view text, int width);

// The text without its sentences (pieces ending in ". ") that mention ndc,
// trimmed.
std::string GrrDropNDC(std::string_view text);

// The conclusion of an ARM/ANOVA study (by TV; with a tolerance a second
// paragraph by the tolerance without ndc sentences) and of a RANGE study.
std::string GrrConclusionText(const msa::GRRResult& r);
std::string GrrConclusionText(const msa::RangeResult& r);

}  // namespace report
