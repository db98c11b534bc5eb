// Baselines: fixed control limits of a characteristic, stored, listed and
// retired; and the rule that a characteristic with a baseline in force keeps
// its chart.
#include <nlohmann/json.hpp>

#include "store/rows.h"
#include "store/store.h"

namespace store {

using detail::readOne;
using detail::readRows;

namespace {

constexpr std::string_view kBaselineColumns =
    "SELECT id, characteristic_id, created_at, created_by, reason, points, chart_type, subgroup_size, cl, sigma, ucl, "
    "lcl, cl_r, ucl_r, lcl_r, excluded_json, source, retired_at, retired_by, retire_reason FROM baselines ";

std::string excludedJSON(const std::vector<ExcludedPoint>& points) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const ExcludedPoint& p : points) list.push_back({{"index", p.Index}, {"reason", p.Reason}});
  return list.dump();
}

// The stored list; text the program did not write reads as no points.
std::vector<ExcludedPoint> excludedPoints(const std::string& text) {
  std::vector<ExcludedPoint> out;
  const auto list = nlohmann::ordered_json::parse(text, nullptr, false);
  if (!list.is_array()) return out;
  for (const auto& item : list) {
    if (!item.is_object()) continue;
    const auto index = item.find("index");
    const auto reason = item.find("reason");
    if (index == item.end() || !index->is_number_integer()) continue;
    out.push_back(
        {index->get<int64_t>(), reason != item.end() && reason->is_string() ? reason->get<std::string>() : ""});
  }
  return out;
}

Baseline readBaseline(const sqlite::Statement& st) {
  Baseline b;
  b.ID = st.column<int64_t>(0);
  b.CharacteristicID = st.column<int64_t>(1);
  b.CreatedAt = st.column<std::string>(2);
  b.CreatedBy = st.column<std::string>(3);
  b.Reason = st.column<std::string>(4);
  b.Points = st.column<int64_t>(5);
  b.ChartType = st.column<std::string>(6);
  b.SubgroupSize = st.column<int64_t>(7);
  b.CL = st.column<double>(8);
  b.Sigma = st.column<std::optional<double>>(9);
  b.UCL = st.column<std::optional<double>>(10);
  b.LCL = st.column<std::optional<double>>(11);
  b.CLR = st.column<std::optional<double>>(12);
  b.UCLR = st.column<std::optional<double>>(13);
  b.LCLR = st.column<std::optional<double>>(14);
  b.Excluded = excludedPoints(st.column<std::string>(15));
  b.Source = st.column<std::string>(16);
  b.RetiredAt = st.column<std::optional<std::string>>(17);
  b.RetiredBy = st.column<std::optional<std::string>>(18);
  b.RetireReason = st.column<std::optional<std::string>>(19);
  return b;
}

util::Result<Baseline> baselineByID(sqlite::Connection& c, int64_t id) {
  auto st = c.prepare(std::string(kBaselineColumns) + "WHERE id = ?");
  if (!st) return st.error();
  st->bind(1, id);
  return readOne<Baseline>(*st, readBaseline);
}

// The chart a characteristic's passport calls for and its subgroup size, as
// suggestedChart reads them.
util::Result<Characteristic> chartOf(sqlite::Connection& c, int64_t characteristicID) {
  auto st = c.prepare("SELECT chart_type, data_kind, subgroup_size FROM characteristics WHERE id = ?");
  if (!st) return st.error();
  st->bind(1, characteristicID);
  return readOne<Characteristic>(*st, [](const sqlite::Statement& s) {
    Characteristic ch;
    ch.ChartType = s.column<std::string>(0);
    ch.DataKind = s.column<std::string>(1);
    ch.SubgroupSize = s.column<int64_t>(2);
    return ch;
  });
}

// The subgroup size a baseline of this passport is made for: the passport's
// own for every chart but "NP", whose baseline keeps its sample size.
bool sameShape(const Characteristic& ch, const Baseline& b) {
  if (suggestedChart(ch) != b.ChartType) return false;
  return b.ChartType == "NP" || ch.SubgroupSize == b.SubgroupSize;
}

util::Result<bool> hasBaselineInForce(sqlite::Connection& c, int64_t characteristicID) {
  auto st = c.prepare("SELECT COUNT(*) FROM baselines WHERE characteristic_id = ? AND retired_at IS NULL");
  if (!st) return st.error();
  st->bind(1, characteristicID);
  auto n = readOne<int64_t>(*st, [](const sqlite::Statement& s) { return s.column<int64_t>(0); });
  if (!n) return n.error();
  return *n > 0;
}

}  // namespace

namespace detail {

util::Status keepBaselineChart(sqlite::Connection& c, const Characteristic& before, const Characteristic& after) {
  if (suggestedChart(before) == suggestedChart(after) && before.SubgroupSize == after.SubgroupSize) return {};
  auto inForce = hasBaselineInForce(c, before.ID);
  if (!inForce) return inForce.error();
  if (*inForce) return ErrBaselineKeepsChart;
  return {};
}

}  // namespace detail

util::Result<Baseline> Store::CreateBaseline(const Baseline& b, const AuditEntry& audit) {
  return withAuditedTx(audit, [&b](sqlite::Connection& c) -> util::Result<Baseline> {
    auto ch = chartOf(c, b.CharacteristicID);
    if (!ch) return ch.error();
    if (!sameShape(*ch, b)) return ErrBaselineChart;
    auto st = c.prepare(
        "INSERT INTO baselines (characteristic_id, chart_type, subgroup_size, cl, sigma, ucl, lcl, cl_r, ucl_r, lcl_r, "
        "points, excluded_json, source, reason, created_by) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!st) return st.error();
    st->bindAll(b.CharacteristicID, b.ChartType, b.SubgroupSize, b.CL, b.Sigma, b.UCL, b.LCL, b.CLR, b.UCLR, b.LCLR,
                b.Points, excludedJSON(b.Excluded), b.Source, b.Reason, b.CreatedBy);
    util::Status ran = st->run();
    if (!ran) {
      if (ran.error().message().find("UNIQUE constraint failed") != std::string::npos) return ErrBaselineInForce;
      return wrapConstraint(ran).error();
    }
    return baselineByID(c, c.lastInsertId());
  });
}

util::Result<std::vector<Baseline>> Store::ListBaselines(int64_t characteristicID) {
  return withConn([characteristicID](sqlite::Connection& c) -> util::Result<std::vector<Baseline>> {
    auto st = c.prepare(std::string(kBaselineColumns) + "WHERE characteristic_id = ? ORDER BY id DESC");
    if (!st) return st.error();
    st->bind(1, characteristicID);
    return readRows<Baseline>(*st, readBaseline);
  });
}

util::Result<Baseline> Store::GetBaseline(int64_t id) {
  return withConn([id](sqlite::Connection& c) { return baselineByID(c, id); });
}

util::Result<Baseline> Store::RetireBaseline(int64_t id, std::string_view actor, std::string_view reason,
                                             const AuditEntry& audit) {
  return withAuditedTx(audit, [&](sqlite::Connection& c) -> util::Result<Baseline> {
    auto st = c.prepare(
        "UPDATE baselines SET retired_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now'), retired_by = ?, retire_reason = ? "
        "WHERE id = ? AND retired_at IS NULL");
    if (!st) return st.error();
    st->bindAll(actor, reason, id);
    if (auto ran = st->run(); !ran) return ran.error();
    if (c.changes() == 0) {
      auto existing = baselineByID(c, id);
      if (!existing) return existing.error();
      return ErrBaselineRetired;
    }
    return baselineByID(c, id);
  });
}

}  // namespace store
