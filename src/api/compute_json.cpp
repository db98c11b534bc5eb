#include "api/compute_json.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "json/decode.h"

namespace api {

namespace {

Json optionalNumber(const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); }

// Figures that are NaN or infinite where undefined travel as null.
Json finiteNumber(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

// Lists are built as plain vectors and handed over whole: the charts' lists
// run to hundreds of thousands of numbers.
Json intList(const std::vector<int>& v) {
  Json::array_t out;
  out.reserve(v.size());
  for (int i : v) out.emplace_back(i);
  return Json(std::move(out));
}

Json numberList(const std::vector<double>& v) {
  Json::array_t out;
  out.reserve(v.size());
  for (double d : v) out.emplace_back(d);
  return Json(std::move(out));
}

}  // namespace

Json encode(const compute::NormalityCheck& n) {
  Json j = Json::object();
  j["performed"] = n.Performed;
  j["n"] = n.N;
  j["a2star"] = n.A2Star;
  j["critical"] = n.Critical;
  j["normal"] = n.Normal;
  if (!n.Note.empty()) j["note"] = n.Note;
  return j;
}

Json encode(const compute::Histogram& h) {
  Json j = Json::object();
  j["binCount"] = h.BinCount;
  if (h.Bins) {
    Json bins = Json::array();
    for (const compute::Bin& b : *h.Bins) {
      Json bin = Json::object();
      bin["lo"] = b.Lo;
      bin["hi"] = b.Hi;
      bin["count"] = b.Count;
      bins.push_back(std::move(bin));
    }
    j["bins"] = std::move(bins);
  } else {
    j["bins"] = nullptr;
  }
  if (h.Normal) {
    Json curve = Json::array();
    for (const compute::NormalPoint& p : *h.Normal) {
      Json point = Json::object();
      point["x"] = p.X;
      point["y"] = p.Y;
      curve.push_back(std::move(point));
    }
    j["normal"] = std::move(curve);
  } else {
    j["normal"] = nullptr;
  }
  return j;
}

Json encode(const compute::RuleHit& hit) {
  Json j = Json::object();
  j["rule"] = hit.Rule;
  j["desc"] = hit.Desc;
  j["indices"] = intList(hit.Indices);
  return j;
}

Json encode(const std::vector<compute::RuleHit>& hits) {
  Json out = Json::array();
  for (const compute::RuleHit& h : hits) out.push_back(encode(h));
  return out;
}

Json encode(const compute::AttributeResult& a) {
  Json j = Json::object();
  j["chartType"] = a.ChartType;
  j["points"] = numberList(a.Points);
  j["cl"] = a.CL;
  j["ucl"] = numberList(a.UCL);
  Json lcl = Json::array();
  for (const std::optional<double>& v : a.LCL) lcl.push_back(optionalNumber(v));
  j["lcl"] = std::move(lcl);
  j["capabilityP"] = a.CapabilityP;
  j["outOfLimits"] = intList(a.OutOfLimits);
  if (!a.AdequacyMsg.empty()) j["adequacyMsg"] = a.AdequacyMsg;
  j["ruleHits"] = encode(a.RuleHits);
  return j;
}

Json encode(const compute::EWMAResult& e) {
  Json j = Json::object();
  j["lambda"] = e.Lambda;
  j["l"] = e.L;
  j["target"] = e.Target;
  j["sigma"] = e.Sigma;
  j["z"] = numberList(e.Z);
  j["ucl"] = numberList(e.UCL);
  j["lcl"] = numberList(e.LCL);
  j["signals"] = intList(e.Signals);
  return j;
}

Json encode(const compute::CUSUMResult& c) {
  Json j = Json::object();
  j["k"] = c.K;
  j["h"] = c.H;
  j["kAbs"] = c.KAbs;
  j["hAbs"] = c.HAbs;
  j["target"] = c.Target;
  j["sigma"] = c.Sigma;
  j["cPlus"] = numberList(c.CPlus);
  j["cMinus"] = numberList(c.CMinus);
  j["signals"] = intList(c.Signals);
  return j;
}

Json encode(const ComputeResponse& r) {
  Json j = Json::object();
  j["chartType"] = r.ChartType;
  j["n"] = r.N;
  j["xValues"] = numberList(r.XValues);
  j["xBar"] = r.XBar;
  j["uclX"] = r.UCLX;
  j["lclX"] = r.LCLX;
  j["rValues"] = numberList(r.RValues);
  j["rBar"] = r.RBar;
  j["uclR"] = r.UCLR;
  j["lclR"] = optionalNumber(r.LCLR);
  j["rLabel"] = r.RLabel;
  j["sigmaHat"] = r.SigmaHat;
  j["cp"] = optionalNumber(r.Cp);
  j["cpk"] = optionalNumber(r.Cpk);
  j["pp"] = optionalNumber(r.Pp);
  j["ppk"] = optionalNumber(r.Ppk);
  j["ppmExpected"] = optionalNumber(r.PpmExpected);
  j["normality"] = encode(r.Normality);
  j["status"] = r.Status;
  j["outOfLimitsX"] = intList(r.OutOfLimitsX);
  j["outOfLimitsR"] = intList(r.OutOfLimitsR);
  j["histogram"] = encode(r.Histogram);
  j["ruleHitsX"] = encode(r.RuleHitsX);
  j["ruleHitsR"] = encode(r.RuleHitsR);
  if (!r.Conclusion.empty()) j["conclusion"] = r.Conclusion;
  if (r.Model) {
    j["capabilityModel"] = encode(r.Model->Model);
    Json list = Json::array();
    for (const compute::ModelCandidate& c : r.Model->Candidates) list.push_back(encode(c));
    j["candidates"] = std::move(list);
  }
  return j;
}

Json encode(const compute::CapabilityModel& m) {
  Json j = Json::object();
  j["model"] = compute::ModelCode(m.Fit.model);
  Json params = Json::object();
  if (m.Fit.model == compute::Model::Johnson) params["family"] = compute::JohnsonFamilyCode(m.Fit.family);
  for (const auto& [name, value] : compute::ModelParameters(m.Fit)) params[std::string(name)] = finiteNumber(value);
  j["parameters"] = std::move(params);
  j["a2"] = finiteNumber(m.A2.value_or(NAN));
  j["pValue"] = finiteNumber(m.PValue.value_or(NAN));
  j["method"] = m.Method;
  j["x0135"] = finiteNumber(m.Indices.X0135);
  j["x50"] = finiteNumber(m.Indices.X50);
  j["x99865"] = finiteNumber(m.Indices.X99865);
  j["pp"] = finiteNumber(m.Indices.Pp);
  j["ppk"] = finiteNumber(m.Indices.Ppk);
  j["ppu"] = finiteNumber(m.Indices.Ppu);
  j["ppl"] = finiteNumber(m.Indices.Ppl);
  j["ppm"] = finiteNumber(m.Indices.Ppm);
  return j;
}

Json encode(const compute::ModelCandidate& c) {
  Json j = Json::object();
  j["model"] = compute::ModelCode(c.model);
  j["a2"] = finiteNumber(c.A2.value_or(NAN));
  j["pValue"] = finiteNumber(c.PValue.value_or(NAN));
  if (!c.Reason.empty()) j["reason"] = c.Reason;
  return j;
}

Json encode(const DetectResponse& r) {
  Json j = Json::object();
  j["mode"] = r.mode;
  j["target"] = r.target;
  j["sigmaHat"] = r.sigmaHat;
  j["sigmaSeries"] = r.sigmaSeries;
  j["ewma"] = encode(r.ewma);
  j["cusum"] = encode(r.cusum);
  return j;
}

util::Status decode(const Json& v, compute::Tolerances& out, const std::string& prefix) {
  json::ObjectReader r(v, prefix);
  r.field("nominal", out.Nominal);
  r.field("usl", out.USL);
  r.field("lsl", out.LSL);
  // A limit sent as null is "that side has no limit"; an absent one stays 0.
  if (v.is_object()) {
    const auto isNull = [&](const char* name) {
      const auto it = v.find(name);
      return it != v.end() && it->is_null();
    };
    if (isNull("usl")) out.HasUSL = false;
    if (isNull("lsl")) out.HasLSL = false;
  }
  return r.finish();
}

void decodeChartData(json::ObjectReader& r, ComputeRequest& out) {
  r.field("chartType", out.chartType);
  r.field("values", out.values);
  r.field("subgroups", out.subgroups);
  r.field("counts", out.counts);
  r.field("sampleSizes", out.sampleSizes);
  r.field("sampleSize", out.sampleSize);
  r.field("tolerances", [&](const Json& t, const std::string& path) { return decode(t, out.tolerances, path); });
  r.field("bins", out.bins);
  r.field("distribution", out.distribution);
}

util::Status decode(const Json& v, ComputeRequest& out) {
  json::ObjectReader r(v);
  decodeChartData(r, out);
  r.field("baselineId", out.baselineId);
  return r.finish();
}

util::Status decode(const Json& v, DetectRequest& out) {
  json::ObjectReader r(v);
  r.field("values", out.values);
  r.field("subgroups", out.subgroups);
  r.field("target", out.target);
  r.field("lambda", out.lambda);
  r.field("l", out.l);
  r.field("k", out.k);
  r.field("h", out.h);
  r.field("baselineId", out.baselineId);
  return r.finish();
}

}  // namespace api
