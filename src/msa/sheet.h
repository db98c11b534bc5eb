// The collection sheet of a crossed gauge study: the data form with its
// summary lines and control-chart checks, and the shape check shared by the
// gauge R&R methods. Pure functions.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "util/error.h"

namespace msa {

// Study data indexed [part][operator][trial].
using StudyData = std::vector<std::vector<std::vector<double>>>;

// The dimensions of a study: p parts, o operators, r trials.
struct Dims {
  int Parts = 0;
  int Operators = 0;
  int Trials = 0;
};

// p must be 2 … 10, o (the first part's operator count) 2 or 3 and r (the
// first operator's trial count of the first part) 2 or 3, else ErrDims. Then
// every part must carry exactly o operators with exactly r trials each, else
// ErrRagged.
util::Result<Dims> StudyDims(const StudyData& data);

// One operator's columns of the sheet.
struct OperatorBlock {
  int Index = 0;                            // position from 0
  std::string Label;                        // "A", "B", "C"
  std::vector<std::vector<double>> Trials;  // [trial][part]
  std::vector<double> Means;                // per part
  std::vector<double> Ranges;               // per part
  double Mean = 0;                          // over all parts and trials
  double RangeAvg = 0;                      // mean of Ranges
};

// A cell (one part measured by one operator) as [part, operator].
using CellPos = std::array<int, 2>;

struct CollectionSheet {
  int Parts = 0;
  int Operators = 0;
  int Trials = 0;
  std::vector<OperatorBlock> Ops;  // input order
  std::vector<double> PartMeans;   // mean of each part's o·r values
  std::vector<double> PartRanges;  // mean over operators of the part's cell ranges
  double RBarBar = 0;              // mean of all p·o cell ranges
  double XBarBar = 0;              // mean of the part means
  double XDiff = 0;                // largest − smallest operator mean
  double Rp = 0;                   // largest − smallest part mean
  double D4 = 0;                   // for n = r
  double UCLR = 0;                 // D4 · R̿
  std::vector<CellPos> OutOfCtl;   // cells with range > UCLR, part by part
  double A2 = 0;                   // for n = r
  double UCLX = 0;                 // X̿ + A2 · R̿
  double LCLX = 0;                 // X̿ − A2 · R̿
  int PartsOutsideX = 0;           // part means strictly outside the X limits
  double K1 = 0;
  double K2 = 0;
  double K3 = 0;
};

// The sheet of a study. Errors: those of dims; a value that is NaN or
// infinite → ErrNotFinite; a figure that overflows → ErrOverflow.
util::Result<CollectionSheet> BuildSheet(const StudyData& data);

// The display name of operator i: the i-th name trimmed of surrounding white
// space when there is one and it is not empty; otherwise the capital Latin
// letter for i = 0 … 25 ("A" for 0); otherwise "#" and i + 1.
std::string OperatorLabel(const std::vector<std::string>& names, int i);

}  // namespace msa
