#include "api/msa_json.h"

#include <nlohmann/json.hpp>

#include "api/compute_json.h"
#include "json/decode.h"
#include "util/format.h"

namespace api {

namespace {

Json optionalNumber(const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); }

Json numberList(const std::vector<double>& v) {
  Json out = Json::array();
  for (double d : v) out.push_back(d);
  return out;
}

Json intList(const std::vector<int>& v) {
  Json out = Json::array();
  for (int i : v) out.push_back(i);
  return out;
}

Json textList(const std::vector<std::string>& v) {
  Json out = Json::array();
  for (const std::string& s : v) out.push_back(s);
  return out;
}

// The members of a GRRResult, into j in the record's order.
void putGRR(Json& j, const msa::GRRResult& r) {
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
  j["sheet"] = r.Sheet ? encode(*r.Sheet) : Json(nullptr);
}

// A list of numbers as a decoder callback (for nested lists).
util::Result<std::vector<double>> numbers(const Json& v, const std::string& path) {
  if (!v.is_array()) return util::errorf("поле %q: ожидается массив, получено: %s", path, json::typeName(v));
  std::vector<double> out;
  out.reserve(v.size());
  size_t i = 0;
  for (const Json& e : v) {
    auto d = json::asNumber(e, path + "[" + std::to_string(i++) + "]");
    if (!d) return d.error();
    out.push_back(*d);
  }
  return out;
}

util::Status decodeParts(const Json& v, const std::string& path, std::vector<msa::LinearityPart>& out) {
  if (!v.is_array()) return util::errorf("поле %q: ожидается массив, получено: %s", path, json::typeName(v));
  out.clear();
  out.reserve(v.size());
  size_t i = 0;
  for (const Json& e : v) {
    msa::LinearityPart part;
    json::ObjectReader r(e, path + "[" + std::to_string(i++) + "]");
    r.field("reference", part.Reference);
    r.field("values", part.Values);
    if (auto st = r.finish(); !st) return st;
    out.push_back(std::move(part));
  }
  return {};
}

}  // namespace

util::Status decodeStudy(const Json& v, const std::string& path, msa::StudyData& out) {
  if (!v.is_array()) return util::errorf("поле %q: ожидается массив, получено: %s", path, json::typeName(v));
  out.clear();
  out.reserve(v.size());
  size_t p = 0;
  for (const Json& part : v) {
    const std::string partPath = path + "[" + std::to_string(p++) + "]";
    if (!part.is_array())
      return util::errorf("поле %q: ожидается массив, получено: %s", partPath, json::typeName(part));
    std::vector<std::vector<double>> ops;
    ops.reserve(part.size());
    size_t o = 0;
    for (const Json& op : part) {
      auto trials = numbers(op, partPath + "[" + std::to_string(o++) + "]");
      if (!trials) return trials.error();
      ops.push_back(std::move(*trials));
    }
    out.push_back(std::move(ops));
  }
  return {};
}

Json encode(const msa::OperatorBlock& b) {
  Json j = Json::object();
  j["index"] = b.Index;
  j["label"] = b.Label;
  Json trials = Json::array();
  for (const auto& t : b.Trials) trials.push_back(numberList(t));
  j["trials"] = std::move(trials);
  j["means"] = numberList(b.Means);
  j["ranges"] = numberList(b.Ranges);
  j["mean"] = b.Mean;
  j["rangeAvg"] = b.RangeAvg;
  return j;
}

Json encode(const msa::CollectionSheet& s) {
  Json j = Json::object();
  j["parts"] = s.Parts;
  j["operators"] = s.Operators;
  j["trials"] = s.Trials;
  Json ops = Json::array();
  for (const msa::OperatorBlock& b : s.Ops) ops.push_back(encode(b));
  j["ops"] = std::move(ops);
  j["partMeans"] = numberList(s.PartMeans);
  j["partRanges"] = numberList(s.PartRanges);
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

Json encode(const GRRResponse& r) {
  Json j = Json::object();
  putGRR(j, r.result);
  if (!r.operatorNames.empty()) j["operatorNames"] = textList(r.operatorNames);
  if (!r.conclusion.empty()) j["conclusion"] = r.conclusion;
  return j;
}

Json encode(const RangeResponse& r) {
  Json j = Json::object();
  j["method"] = r.result.Method;
  j["rBar"] = r.result.RBar;
  j["d2star"] = r.result.D2Star;
  j["grr"] = r.result.GRR;
  if (r.result.PctGRRTol) j["pctGrrTol"] = *r.result.PctGRRTol;
  if (!r.result.VerdictTol.empty()) j["verdictTol"] = r.result.VerdictTol;
  if (!r.operatorNames.empty()) j["operatorNames"] = textList(r.operatorNames);
  return j;
}

Json encode(const msa::BiasResult& r) {
  Json j = Json::object();
  j["n"] = r.N;
  j["mean"] = r.Mean;
  j["bias"] = r.Bias;
  j["sd"] = r.SD;
  j["se"] = r.SE;
  j["t"] = optionalNumber(r.T);
  j["tCrit"] = r.TCrit;
  j["ciLo"] = r.CILo;
  j["ciHi"] = r.CIHi;
  j["significant"] = r.Significant;
  j["schemeOk"] = r.SchemeOk;
  if (r.PctBiasTol) j["pctBiasTol"] = *r.PctBiasTol;
  return j;
}

Json encode(const msa::LinearityResult& r) {
  Json j = Json::object();
  j["n"] = r.N;
  j["df"] = r.DF;
  j["slope"] = r.Slope;
  j["intercept"] = r.Intercept;
  j["s"] = r.S;
  j["seSlope"] = r.SESlope;
  j["seIntercept"] = r.SEIntercept;
  j["tSlope"] = optionalNumber(r.TSlope);
  j["tIntercept"] = optionalNumber(r.TIntercept);
  j["tCrit"] = r.TCrit;
  j["linearityOk"] = r.LinearityOk;
  j["biasOk"] = r.BiasOk;
  j["schemeOk"] = r.SchemeOk;
  j["partBias"] = numberList(r.PartBias);
  return j;
}

Json encode(const msa::Type1Result& r) {
  Json j = Json::object();
  j["n"] = r.N;
  j["mean"] = r.Mean;
  j["bias"] = r.Bias;
  j["sd"] = r.SD;
  j["k"] = r.K;
  j["l"] = r.L;
  j["cg"] = optionalNumber(r.Cg);
  j["cgk"] = optionalNumber(r.Cgk);
  j["cgOk"] = r.CgOk;
  j["cgkOk"] = r.CgkOk;
  j["t"] = optionalNumber(r.T);
  j["tCrit"] = r.TCrit;
  j["biasSignificant"] = r.BiasSignificant;
  j["schemeOk"] = r.SchemeOk;
  j["perfectRepeatability"] = r.PerfectRepeatability;
  return j;
}

Json encode(const msa::StabilitySignal& s) {
  Json j = Json::object();
  j["series"] = s.Series;
  j["rule"] = s.Rule;
  j["desc"] = s.Desc;
  j["indices"] = intList(s.Indices);
  return j;
}

Json encode(const StabilityResponse& r) {
  Json j = Json::object();
  j["chart"] = encode(r.chart);
  j["groupCount"] = r.groupCount;
  j["trialsPerGroup"] = r.trialsPerGroup;
  if (r.reference) j["reference"] = *r.reference;
  j["schemeOk"] = r.schemeOk;
  j["stable"] = r.stable;
  Json signals = Json::array();
  for (const msa::StabilitySignal& s : r.signals) signals.push_back(encode(s));
  j["signals"] = std::move(signals);
  return j;
}

util::Status decode(const Json& v, MSARequest& out) {
  json::ObjectReader r(v);
  r.field("method", out.method);
  r.field("data", [&](const Json& d, const std::string& path) { return decodeStudy(d, path, out.data); });
  r.field("a", out.a);
  r.field("b", out.b);
  r.field("usl", out.usl);
  r.field("lsl", out.lsl);
  r.field("operatorNames", out.operatorNames);
  return r.finish();
}

util::Status decode(const Json& v, BiasRequest& out) {
  json::ObjectReader r(v);
  r.field("values", out.values);
  r.field("reference", out.reference);
  r.field("usl", out.usl);
  r.field("lsl", out.lsl);
  return r.finish();
}

util::Status decode(const Json& v, LinearityRequest& out) {
  json::ObjectReader r(v);
  r.field("parts", [&](const Json& p, const std::string& path) { return decodeParts(p, path, out.parts); });
  return r.finish();
}

util::Status decode(const Json& v, Type1Request& out) {
  json::ObjectReader r(v);
  r.field("values", out.values);
  r.field("reference", out.reference);
  r.field("usl", out.usl);
  r.field("lsl", out.lsl);
  r.field("k", out.k);
  r.field("l", out.l);
  return r.finish();
}

util::Status decode(const Json& v, StabilityRequest& out) {
  json::ObjectReader r(v);
  r.field("groups", out.groups);
  r.field("reference", out.reference);
  return r.finish();
}

}  // namespace api
