// Baselines: fixed control limits of a characteristic, stored, listed and
// retired; and the rule that a characteristic with a baseline in force keeps
// its chart.
#include <nlohmann/json.hpp>

#include "store/rows.h"
#include "store/sqlite_store.h"

namespace store {

using detail::ReadOne;
using detail::ReadRows;

namespace {

// The column order here fixes the indices 0–19 that ReadBaseline reads. The trailing space lets
// callers append a WHERE clause directly.
constexpr std::string_view kBaselineColumns =
    "SELECT id, characteristic_id, created_at, created_by, reason, points, chart_type, subgroup_size, cl, sigma, ucl, "
    "lcl, cl_r, ucl_r, lcl_r, excluded_json, source, retired_at, retired_by, retire_reason FROM baselines ";

// Reads a row selected with kBaselineColumns, by position. The excluded points are parsed from
// their JSON text, which never fails; unreadable text gives an empty list.
Baseline ReadBaseline(const sqlite::Statement& st) {
  Baseline b;
  b.ID = st.Column<int64_t>(0);
  b.CharacteristicID = st.Column<int64_t>(1);
  b.CreatedAt = st.Column<std::string>(2);
  b.CreatedBy = st.Column<std::string>(3);
  b.Reason = st.Column<std::string>(4);
  b.Points = st.Column<int64_t>(5);
  b.ChartType = st.Column<std::string>(6);
  b.SubgroupSize = st.Column<int64_t>(7);
  b.CL = st.Column<double>(8);
  b.Sigma = st.Column<std::optional<double>>(9);
  b.UCL = st.Column<std::optional<double>>(10);
  b.LCL = st.Column<std::optional<double>>(11);
  b.CLR = st.Column<std::optional<double>>(12);
  b.UCLR = st.Column<std::optional<double>>(13);
  b.LCLR = st.Column<std::optional<double>>(14);
  b.Excluded = detail::ExcludedPoints(st.Column<std::string>(15));
  b.Source = st.Column<std::string>(16);
  b.RetiredAt = st.Column<std::optional<std::string>>(17);
  b.RetiredBy = st.Column<std::optional<std::string>>(18);
  b.RetireReason = st.Column<std::optional<std::string>>(19);
  return b;
}

// Reads one baseline by id. What ReadOne returns when no row matches is passed up unchanged, which
// RetireBaseline relies on to report a missing baseline.
util::Result<Baseline> BaselineByID(sqlite::Connection& c, int64_t id) {
  auto st = c.Prepare(std::string(kBaselineColumns) + "WHERE id = ?");
  if (!st) return st.error();
  st->Bind(1, id);
  return ReadOne<Baseline>(*st, ReadBaseline);
}

// The chart a characteristic's passport calls for and its subgroup size, as
// suggestedChart reads them.
util::Result<Characteristic> ChartOf(sqlite::Connection& c, int64_t characteristicID) {
  // Only the three chart fields are read; the result's ID and every other passport field keep
  // their defaults. That is enough for SuggestedChart and SameShape.
  auto st = c.Prepare("SELECT chart_type, data_kind, subgroup_size FROM characteristics WHERE id = ?");
  if (!st) return st.error();
  st->Bind(1, characteristicID);
  return ReadOne<Characteristic>(*st, [](const sqlite::Statement& s) {
    Characteristic ch;
    ch.ChartType = s.Column<std::string>(0);
    ch.DataKind = s.Column<std::string>(1);
    ch.SubgroupSize = s.Column<int64_t>(2);
    return ch;
  });
}

// A baseline is in force while retired_at is NULL. Any count above zero, not just one, gives true.
util::Result<bool> HasBaselineInForce(sqlite::Connection& c, int64_t characteristicID) {
  auto st = c.Prepare("SELECT COUNT(*) FROM baselines WHERE characteristic_id = ? AND retired_at IS NULL");
  if (!st) return st.error();
  st->Bind(1, characteristicID);
  auto n = ReadOne<int64_t>(*st, [](const sqlite::Statement& s) { return s.Column<int64_t>(0); });
  if (!n) return n.error();
  return *n > 0;
}

}  // namespace

namespace detail {

// ordered_json keeps "index" before "reason" in each object, so the stored text is stable. An
// empty list is written as "[]".
std::string ExcludedJSON(const std::vector<ExcludedPoint>& points) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const ExcludedPoint& p : points) list.push_back({{"index", p.Index}, {"reason", p.Reason}});
  return list.dump();
}

// Parsing without exceptions turns invalid text into a non-array value, which yields an empty
// list. Items that are not objects, or lack an integer index, are skipped; a missing or non-string
// reason becomes "". For example, [{"index":3},{"index":"x"},5] gives one point: index 3 with an
// empty reason.
std::vector<ExcludedPoint> ExcludedPoints(const std::string& text) {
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

// The baseline must carry the chart the characteristic's passport calls for, and for any chart but
// NP the same subgroup size. For example, an empty ChartType on variable data with subgroup 5
// suggests XR, so an XR baseline with subgroup 4 does not fit.
bool SameShape(const Characteristic& ch, const Baseline& b) {
  if (SuggestedChart(ch) != b.ChartType) return false;
  return b.ChartType == "NP" || ch.SubgroupSize == b.SubgroupSize;
}

// Query-free when neither the suggested chart nor the subgroup size changes. Otherwise the edit is
// refused with ErrBaselineKeepsChart while the characteristic, looked up by before.ID, has a
// baseline in force.
util::Status KeepBaselineChart(sqlite::Connection& c, const Characteristic& before, const Characteristic& after) {
  if (SuggestedChart(before) == SuggestedChart(after) && before.SubgroupSize == after.SubgroupSize) return {};
  auto inForce = HasBaselineInForce(c, before.ID);
  if (!inForce) return inForce.error();
  if (*inForce) return ErrBaselineKeepsChart;
  return {};
}

}  // namespace detail

// The shape check and the insert share one transaction, so the passport cannot change between
// them. The row is read back to return the id and the created_at the database set.
util::Result<Baseline> SqliteStore::CreateBaseline(const Baseline& b, const AuditEntry& audit) {
  return WithAuditedTx(audit, [&b](sqlite::Connection& c) -> util::Result<Baseline> {
    auto ch = ChartOf(c, b.CharacteristicID);
    if (!ch) return ch.error();
    if (!detail::SameShape(*ch, b)) return ErrBaselineChart;
    auto st = c.Prepare(
        "INSERT INTO baselines (characteristic_id, chart_type, subgroup_size, cl, sigma, ucl, lcl, cl_r, ucl_r, lcl_r, "
        "points, excluded_json, source, reason, created_by) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!st) return st.error();
    st->BindAll(b.CharacteristicID, b.ChartType, b.SubgroupSize, b.CL, b.Sigma, b.UCL, b.LCL, b.CLR, b.UCLR, b.LCLR,
                b.Points, detail::ExcludedJSON(b.Excluded), b.Source, b.Reason, b.CreatedBy);
    util::Status ran = st->Run();
    if (!ran) {
      // A unique-constraint failure is reported as ErrBaselineInForce. Every other failure goes
      // through WrapConstraint.
      if (ran.error().Is(ErrUnique)) return ErrBaselineInForce;
      return WrapConstraint(ran).error();
    }
    return BaselineByID(c, c.LastInsertId());
  });
}

// Lists all of the characteristic's baselines, retired ones included, newest first by id.
util::Result<std::vector<Baseline>> SqliteStore::ListBaselines(int64_t characteristicID) {
  return WithConn([characteristicID](sqlite::Connection& c) -> util::Result<std::vector<Baseline>> {
    auto st = c.Prepare(std::string(kBaselineColumns) + "WHERE characteristic_id = ? ORDER BY id DESC");
    if (!st) return st.error();
    st->Bind(1, characteristicID);
    return ReadRows<Baseline>(*st, ReadBaseline);
  });
}

util::Result<Baseline> SqliteStore::GetBaseline(int64_t id) {
  return WithConn([id](sqlite::Connection& c) { return BaselineByID(c, id); });
}

// Only a baseline still in force is updated, stamped with the database's UTC time in the same text
// form as created_at. The retired row is read back and returned.
util::Result<Baseline> SqliteStore::RetireBaseline(int64_t id, std::string_view actor, std::string_view reason,
                                                   const AuditEntry& audit) {
  return WithAuditedTx(audit, [&](sqlite::Connection& c) -> util::Result<Baseline> {
    auto st = c.Prepare(
        "UPDATE baselines SET retired_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now'), retired_by = ?, retire_reason = ? "
        "WHERE id = ? AND retired_at IS NULL");
    if (!st) return st.error();
    st->BindAll(actor, reason, id);
    if (auto ran = st->Run(); !ran) return ran.error();
    // No changed row means the baseline is missing or already retired. BaselineByID's error
    // reports a missing one; otherwise the result is ErrBaselineRetired.
    if (c.Changes() == 0) {
      auto existing = BaselineByID(c, id);
      if (!existing) return existing.error();
      return ErrBaselineRetired;
    }
    return BaselineByID(c, id);
  });
}

}  // namespace store
