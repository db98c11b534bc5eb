#include "api/compute_json.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "json/decode.h"

namespace api {

namespace {

Json OptionalNumber(const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); }

// Figures that are NaN or infinite where undefined travel as null.
Json FiniteNumber(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

// Lists are built as plain vectors and handed over whole: the charts' lists
// run to hundreds of thousands of numbers.
Json IntList(const std::vector<int>& v) {
  Json::array_t out;
  out.reserve(v.size());
  for (int i : v) out.emplace_back(i);
  return Json(std::move(out));
}

Json NumberList(const std::vector<double>& v) {
  Json::array_t out;
  out.reserve(v.size());
  for (double d : v) out.emplace_back(d);
  return Json(std::move(out));
}

}  // namespace

Json Encode(const compute::NormalityCheck& n) {
  Json j = Json::object();
  j["performed"] = n.Performed;
  j["n"] = n.N;
  j["a2star"] = n.A2Star;
  j["critical"] = n.Critical;
  j["normal"] = n.Normal;
  if (!n.Note.empty()) j["note"] = n.Note;
  return j;
}

Json Encode(const compute::Histogram& h) {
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

Json Encode(const compute::RuleHit& hit) {
  Json j = Json::object();
  j["rule"] = hit.Rule;
  j["desc"] = hit.Desc;
  j["indices"] = IntList(hit.Indices);
  return j;
}

Json Encode(const std::vector<compute::RuleHit>& hits) {
  Json out = Json::array();
  for (const compute::RuleHit& h : hits) out.push_back(Encode(h));
  return out;
}

Json Encode(const compute::AttributeResult& a) {
  Json j = Json::object();
  j["chartType"] = a.ChartType;
  j["points"] = NumberList(a.Points);
  j["cl"] = a.CL;
  j["ucl"] = NumberList(a.UCL);
  Json lcl = Json::array();
  for (const std::optional<double>& v : a.LCL) lcl.push_back(OptionalNumber(v));
  j["lcl"] = std::move(lcl);
  j["capabilityP"] = a.CapabilityP;
  j["outOfLimits"] = IntList(a.OutOfLimits);
  if (!a.AdequacyMsg.empty()) j["adequacyMsg"] = a.AdequacyMsg;
  j["ruleHits"] = Encode(a.RuleHits);
  return j;
}

Json Encode(const compute::EWMAResult& e) {
  Json j = Json::object();
  j["lambda"] = e.Lambda;
  j["l"] = e.L;
  j["target"] = e.Target;
  j["sigma"] = e.Sigma;
  j["z"] = NumberList(e.Z);
  j["ucl"] = NumberList(e.UCL);
  j["lcl"] = NumberList(e.LCL);
  j["signals"] = IntList(e.Signals);
  return j;
}

Json Encode(const compute::CUSUMResult& c) {
  Json j = Json::object();
  j["k"] = c.K;
  j["h"] = c.H;
  j["kAbs"] = c.KAbs;
  j["hAbs"] = c.HAbs;
  j["target"] = c.Target;
  j["sigma"] = c.Sigma;
  j["cPlus"] = NumberList(c.CPlus);
  j["cMinus"] = NumberList(c.CMinus);
  j["signals"] = IntList(c.Signals);
  return j;
}

Json Encode(const ComputeResponse& r) {
  Json j = Json::object();
  j["chartType"] = r.ChartType;
  j["n"] = r.N;
  j["xValues"] = NumberList(r.XValues);
  j["xBar"] = r.XBar;
  j["uclX"] = r.UCLX;
  j["lclX"] = r.LCLX;
  j["rValues"] = NumberList(r.RValues);
  j["rBar"] = r.RBar;
  j["uclR"] = r.UCLR;
  j["lclR"] = OptionalNumber(r.LCLR);
  j["rLabel"] = r.RLabel;
  j["sigmaHat"] = r.SigmaHat;
  j["cp"] = OptionalNumber(r.Cp);
  j["cpk"] = OptionalNumber(r.Cpk);
  j["pp"] = OptionalNumber(r.Pp);
  j["ppk"] = OptionalNumber(r.Ppk);
  j["ppmExpected"] = OptionalNumber(r.PpmExpected);
  j["normality"] = Encode(r.Normality);
  j["status"] = r.Status;
  j["outOfLimitsX"] = IntList(r.OutOfLimitsX);
  j["outOfLimitsR"] = IntList(r.OutOfLimitsR);
  j["histogram"] = Encode(r.Histogram);
  j["ruleHitsX"] = Encode(r.RuleHitsX);
  j["ruleHitsR"] = Encode(r.RuleHitsR);
  if (!r.Conclusion.empty()) j["conclusion"] = r.Conclusion;
  if (r.Model) {
    j["capabilityModel"] = Encode(r.Model->Model);
    Json list = Json::array();
    for (const compute::ModelCandidate& c : r.Model->Candidates) list.push_back(Encode(c));
    j["candidates"] = std::move(list);
  }
  return j;
}

Json Encode(const compute::CapabilityModel& m) {
  Json j = Json::object();
  j["model"] = compute::ModelCode(m.Fit.Kind);
  Json params = Json::object();
  if (m.Fit.Kind == compute::Model::Johnson) params["family"] = compute::JohnsonFamilyCode(m.Fit.Family);
  for (const auto& [name, value] : compute::ModelParameters(m.Fit)) params[std::string(name)] = FiniteNumber(value);
  j["parameters"] = std::move(params);
  j["a2"] = FiniteNumber(m.A2.value_or(NAN));
  j["pValue"] = FiniteNumber(m.PValue.value_or(NAN));
  j["method"] = m.Method;
  j["x0135"] = FiniteNumber(m.Indices.X0135);
  j["x50"] = FiniteNumber(m.Indices.X50);
  j["x99865"] = FiniteNumber(m.Indices.X99865);
  j["pp"] = FiniteNumber(m.Indices.Pp);
  j["ppk"] = FiniteNumber(m.Indices.Ppk);
  j["ppu"] = FiniteNumber(m.Indices.Ppu);
  j["ppl"] = FiniteNumber(m.Indices.Ppl);
  j["ppm"] = FiniteNumber(m.Indices.Ppm);
  return j;
}

Json Encode(const compute::ModelCandidate& c) {
  Json j = Json::object();
  j["model"] = compute::ModelCode(c.Kind);
  j["a2"] = FiniteNumber(c.A2.value_or(NAN));
  j["pValue"] = FiniteNumber(c.PValue.value_or(NAN));
  if (!c.Reason.empty()) j["reason"] = c.Reason;
  return j;
}

Json Encode(const DetectResponse& r) {
  Json j = Json::object();
  j["mode"] = r.Mode;
  j["target"] = r.Target;
  j["sigmaHat"] = r.SigmaHat;
  j["sigmaSeries"] = r.SigmaSeries;
  j["ewma"] = Encode(r.Ewma);
  j["cusum"] = Encode(r.Cusum);
  return j;
}

util::Status Decode(const Json& v, compute::Tolerances& out, const std::string& prefix) {
  json::ObjectReader r(v, prefix);
  r.Field("nominal", out.Nominal);
  r.Field("usl", out.USL);
  r.Field("lsl", out.LSL);
  // A limit sent as null is "that side has no limit"; an absent one stays 0.
  if (v.is_object()) {
    const auto isNull = [&](const char* name) {
      const auto it = v.find(name);
      return it != v.end() && it->is_null();
    };
    if (isNull("usl")) out.HasUSL = false;
    if (isNull("lsl")) out.HasLSL = false;
  }
  return r.Finish();
}

util::Status Decode(const Json& v, ComputeRequest& out) {
  json::ObjectReader r(v);
  r.Field("chartType", out.ChartType);
  r.Field("values", out.Values);
  r.Field("subgroups", out.SubgroupValues);
  r.Field("counts", out.Counts);
  r.Field("sampleSizes", out.SampleSizes);
  r.Field("sampleSize", out.SampleSize);
  r.Field("tolerances", [&](const Json& t, const std::string& path) { return Decode(t, out.Tolerance, path); });
  r.Field("bins", out.Bins);
  r.Field("distribution", out.Distribution);
  return r.Finish();
}

util::Status Decode(const Json& v, DetectRequest& out) {
  json::ObjectReader r(v);
  r.Field("values", out.Values);
  r.Field("subgroups", out.SubgroupValues);
  r.Field("target", out.Target);
  r.Field("lambda", out.Lambda);
  r.Field("l", out.L);
  r.Field("k", out.K);
  r.Field("h", out.H);
  return r.Finish();
}

}  // namespace api
