#include "api/msa_json.h"

#include <nlohmann/json.hpp>

#include "api/compute_json.h"
#include "json/decode.h"
#include "util/format.h"

namespace api {

namespace {

Json OptionalNumber(const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); }

Json NumberList(const std::vector<double>& v) {
  Json out = Json::array();
  for (double d : v) out.push_back(d);
  return out;
}

Json IntList(const std::vector<int>& v) {
  Json out = Json::array();
  for (int i : v) out.push_back(i);
  return out;
}

Json TextList(const std::vector<std::string>& v) {
  Json out = Json::array();
  for (const std::string& s : v) out.push_back(s);
  return out;
}

// The members of a GRRResult, into j in the record's order.
void PutGRR(Json& j, const msa::GRRResult& r) {
  j["method"] = r.Method;
  j["ev"] = r.EV;
  j["av"] = r.AV;
  j["int"] = r.INT;
  j["grr"] = r.GRR;
  j["pv"] = r.PV;
  j["tv"] = r.TV;
  j["pctEv"] = r.PctEV;
  j["pctAv"] = r.PctAV;
  j["pctInt"] = r.PctINT;
  j["pctGrr"] = r.PctGRR;
  j["pctPv"] = r.PctPV;
  j["ndc"] = r.NDC;
  j["ndcFloor"] = r.NDCFloor;
  j["ndcOk"] = r.NDCOk;
  j["verdictTv"] = r.VerdictTV;
  if (r.PctGRRTol) j["pctGrrTol"] = *r.PctGRRTol;
  if (!r.VerdictTol.empty()) j["verdictTol"] = r.VerdictTol;
  if (r.MSParts != 0) j["msParts"] = r.MSParts;
  if (r.MSOperators != 0) j["msOperators"] = r.MSOperators;
  if (r.MSInteraction != 0) j["msInteraction"] = r.MSInteraction;
  if (r.MSError != 0) j["msError"] = r.MSError;
  if (r.Pooled) j["pooled"] = true;
  j["distinctValues"] = r.DistinctValues;
  if (r.Resolution) j["resolution"] = *r.Resolution;
  j["sheet"] = r.Sheet ? Encode(*r.Sheet) : Json(nullptr);
}

// A list of numbers as a decoder callback (for nested lists).
util::Result<std::vector<double>> Numbers(const Json& v, const std::string& path) {
  if (!v.is_array()) return util::Errorf("поле %q: ожидается массив, получено: %s", path, json::TypeName(v));
  std::vector<double> out;
  out.reserve(v.size());
  size_t i = 0;
  for (const Json& e : v) {
    auto d = json::AsNumber(e, path + "[" + std::to_string(i++) + "]");
    if (!d) return d.error();
    out.push_back(*d);
  }
  return out;
}

util::Status DecodeParts(const Json& v, const std::string& path, std::vector<msa::LinearityPart>& out) {
  if (!v.is_array()) return util::Errorf("поле %q: ожидается массив, получено: %s", path, json::TypeName(v));
  out.clear();
  out.reserve(v.size());
  size_t i = 0;
  for (const Json& e : v) {
    msa::LinearityPart part;
    json::ObjectReader r(e, path + "[" + std::to_string(i++) + "]");
    r.Field("reference", part.Reference);
    r.Field("values", part.Values);
    if (auto st = r.Finish(); !st) return st;
    out.push_back(std::move(part));
  }
  return {};
}

}  // namespace

util::Status DecodeStudy(const Json& v, const std::string& path, msa::StudyData& out) {
  if (!v.is_array()) return util::Errorf("поле %q: ожидается массив, получено: %s", path, json::TypeName(v));
  out.clear();
  out.reserve(v.size());
  size_t p = 0;
  for (const Json& part : v) {
    const std::string partPath = path + "[" + std::to_string(p++) + "]";
    if (!part.is_array())
      return util::Errorf("поле %q: ожидается массив, получено: %s", partPath, json::TypeName(part));
    std::vector<std::vector<double>> ops;
    ops.reserve(part.size());
    size_t o = 0;
    for (const Json& op : part) {
      auto trials = Numbers(op, partPath + "[" + std::to_string(o++) + "]");
      if (!trials) return trials.error();
      ops.push_back(std::move(*trials));
    }
    out.push_back(std::move(ops));
  }
  return {};
}

Json Encode(const msa::OperatorBlock& b) {
  Json j = Json::object();
  j["index"] = b.Index;
  j["label"] = b.Label;
  Json trials = Json::array();
  for (const auto& t : b.Trials) trials.push_back(NumberList(t));
  j["trials"] = std::move(trials);
  j["means"] = NumberList(b.Means);
  j["ranges"] = NumberList(b.Ranges);
  j["mean"] = b.Mean;
  j["rangeAvg"] = b.RangeAvg;
  return j;
}

Json Encode(const msa::CollectionSheet& s) {
  Json j = Json::object();
  j["parts"] = s.Parts;
  j["operators"] = s.Operators;
  j["trials"] = s.Trials;
  Json ops = Json::array();
  for (const msa::OperatorBlock& b : s.Ops) ops.push_back(Encode(b));
  j["ops"] = std::move(ops);
  j["partMeans"] = NumberList(s.PartMeans);
  j["partRanges"] = NumberList(s.PartRanges);
  j["rBarBar"] = s.RBarBar;
  j["xBarBar"] = s.XBarBar;
  j["xDiff"] = s.XDiff;
  j["rp"] = s.Rp;
  j["d4"] = s.D4;
  j["uclR"] = s.UCLR;
  Json cells = Json::array();
  for (const msa::CellPos& c : s.OutOfCtl) cells.push_back(Json::array({c[0], c[1]}));
  j["outOfCtl"] = std::move(cells);
  j["a2"] = s.A2;
  j["uclX"] = s.UCLX;
  j["lclX"] = s.LCLX;
  j["partsOutsideX"] = s.PartsOutsideX;
  j["k1"] = s.K1;
  j["k2"] = s.K2;
  j["k3"] = s.K3;
  return j;
}

Json Encode(const GRRResponse& r) {
  Json j = Json::object();
  PutGRR(j, r.Result);
  if (!r.OperatorNames.empty()) j["operatorNames"] = TextList(r.OperatorNames);
  if (!r.Conclusion.empty()) j["conclusion"] = r.Conclusion;
  return j;
}

Json Encode(const RangeResponse& r) {
  Json j = Json::object();
  j["method"] = r.Result.Method;
  j["rBar"] = r.Result.RBar;
  j["d2star"] = r.Result.D2Star;
  j["grr"] = r.Result.GRR;
  if (r.Result.PctGRRTol) j["pctGrrTol"] = *r.Result.PctGRRTol;
  if (!r.Result.VerdictTol.empty()) j["verdictTol"] = r.Result.VerdictTol;
  if (!r.OperatorNames.empty()) j["operatorNames"] = TextList(r.OperatorNames);
  return j;
}

Json Encode(const msa::BiasResult& r) {
  Json j = Json::object();
  j["n"] = r.N;
  j["mean"] = r.Mean;
  j["bias"] = r.Bias;
  j["sd"] = r.SD;
  j["se"] = r.SE;
  j["t"] = OptionalNumber(r.T);
  j["tCrit"] = r.TCrit;
  j["ciLo"] = r.CILo;
  j["ciHi"] = r.CIHi;
  j["significant"] = r.Significant;
  j["schemeOk"] = r.SchemeOk;
  if (r.PctBiasTol) j["pctBiasTol"] = *r.PctBiasTol;
  return j;
}

Json Encode(const msa::LinearityResult& r) {
  Json j = Json::object();
  j["n"] = r.N;
  j["df"] = r.DF;
  j["slope"] = r.Slope;
  j["intercept"] = r.Intercept;
  j["s"] = r.S;
  j["seSlope"] = r.SESlope;
  j["seIntercept"] = r.SEIntercept;
  j["tSlope"] = OptionalNumber(r.TSlope);
  j["tIntercept"] = OptionalNumber(r.TIntercept);
  j["tCrit"] = r.TCrit;
  j["linearityOk"] = r.LinearityOk;
  j["biasOk"] = r.BiasOk;
  j["schemeOk"] = r.SchemeOk;
  j["partBias"] = NumberList(r.PartBias);
  return j;
}

Json Encode(const msa::Type1Result& r) {
  Json j = Json::object();
  j["n"] = r.N;
  j["mean"] = r.Mean;
  j["bias"] = r.Bias;
  j["sd"] = r.SD;
  j["k"] = r.K;
  j["l"] = r.L;
  j["cg"] = OptionalNumber(r.Cg);
  j["cgk"] = OptionalNumber(r.Cgk);
  j["cgOk"] = r.CgOk;
  j["cgkOk"] = r.CgkOk;
  j["t"] = OptionalNumber(r.T);
  j["tCrit"] = r.TCrit;
  j["biasSignificant"] = r.BiasSignificant;
  j["schemeOk"] = r.SchemeOk;
  j["perfectRepeatability"] = r.PerfectRepeatability;
  return j;
}

Json Encode(const msa::StabilitySignal& s) {
  Json j = Json::object();
  j["series"] = s.Series;
  j["rule"] = s.Rule;
  j["desc"] = s.Desc;
  j["indices"] = IntList(s.Indices);
  return j;
}

Json Encode(const StabilityResponse& r) {
  Json j = Json::object();
  j["chart"] = Encode(r.Chart);
  j["groupCount"] = r.GroupCount;
  j["trialsPerGroup"] = r.TrialsPerGroup;
  if (r.Reference) j["reference"] = *r.Reference;
  j["schemeOk"] = r.SchemeOk;
  j["stable"] = r.Stable;
  Json signals = Json::array();
  for (const msa::StabilitySignal& s : r.Signals) signals.push_back(Encode(s));
  j["signals"] = std::move(signals);
  return j;
}

util::Status Decode(const Json& v, MSARequest& out) {
  json::ObjectReader r(v);
  r.Field("method", out.Method);
  r.Field("data", [&](const Json& d, const std::string& path) { return DecodeStudy(d, path, out.Data); });
  r.Field("a", out.A);
  r.Field("b", out.B);
  r.Field("usl", out.Usl);
  r.Field("lsl", out.Lsl);
  r.Field("operatorNames", out.OperatorNames);
  return r.Finish();
}

util::Status Decode(const Json& v, BiasRequest& out) {
  json::ObjectReader r(v);
  r.Field("values", out.Values);
  r.Field("reference", out.Reference);
  r.Field("usl", out.Usl);
  r.Field("lsl", out.Lsl);
  return r.Finish();
}

util::Status Decode(const Json& v, LinearityRequest& out) {
  json::ObjectReader r(v);
  r.Field("parts", [&](const Json& p, const std::string& path) { return DecodeParts(p, path, out.Parts); });
  return r.Finish();
}

util::Status Decode(const Json& v, Type1Request& out) {
  json::ObjectReader r(v);
  r.Field("values", out.Values);
  r.Field("reference", out.Reference);
  r.Field("usl", out.Usl);
  r.Field("lsl", out.Lsl);
  r.Field("k", out.K);
  r.Field("l", out.L);
  return r.Finish();
}

util::Status Decode(const Json& v, StabilityRequest& out) {
  json::ObjectReader r(v);
  r.Field("groups", out.Groups);
  r.Field("reference", out.Reference);
  return r.Finish();
}

}  // namespace api
