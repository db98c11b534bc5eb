// Baselines: fixed control limits of a characteristic. One in force per
// characteristic is the partial unique index's rule, so it holds for every
// instance on the database.
#include "store/pg/one_row.h"
#include "store/pg/pg_store.h"
#include "store/rows.h"
#include "util/format.h"

namespace store {

namespace {

constexpr std::string_view kBaselineColumns =
    "id, characteristic_id, created_at, created_by, reason, points, chart_type, subgroup_size, cl, sigma, ucl, lcl, "
    "cl_r, ucl_r, lcl_r, excluded_json, source, retired_at, retired_by, retire_reason";

Baseline ReadBaseline(pg::RowReader& r) {
  Baseline b;
  b.ID = r.Int(0);
  b.CharacteristicID = r.Int(1);
  b.CreatedAt = r.Text(2);
  b.CreatedBy = r.Text(3);
  b.Reason = r.Text(4);
  b.Points = r.Int(5);
  b.ChartType = r.Text(6);
  b.SubgroupSize = r.Int(7);
  b.CL = r.Real(8);
  b.Sigma = r.OptionalReal(9);
  b.UCL = r.OptionalReal(10);
  b.LCL = r.OptionalReal(11);
  b.CLR = r.OptionalReal(12);
  b.UCLR = r.OptionalReal(13);
  b.LCLR = r.OptionalReal(14);
  b.Excluded = detail::ExcludedPoints(r.Text(15));
  b.Source = r.Text(16);
  b.RetiredAt = r.OptionalText(17);
  b.RetiredBy = r.OptionalText(18);
  b.RetireReason = r.OptionalText(19);
  return b;
}

util::Result<Baseline> BaselineByID(pg::Connection& c, int64_t id) {
  return pg::ReadOne<Baseline>(
      c.QueryValues(util::Format("SELECT %s FROM baselines WHERE id = $1", kBaselineColumns), id), ReadBaseline);
}

// The chart a characteristic's passport calls for and its subgroup size, as
// SuggestedChart reads them. The row stays locked against changes to the
// transaction's end, so no instance changes the chart under a new baseline.
util::Result<Characteristic> ChartOf(pg::Connection& c, int64_t characteristicID) {
  return pg::ReadOne<Characteristic>(
      c.QueryValues("SELECT chart_type, data_kind, subgroup_size FROM characteristics WHERE id = $1 FOR SHARE",
                    characteristicID),
      [](pg::RowReader& r) {
        Characteristic ch;
        ch.ChartType = r.Text(0);
        ch.DataKind = r.Text(1);
        ch.SubgroupSize = r.Int(2);
        return ch;
      });
}

}  // namespace

util::Result<Baseline> PgStore::CreateBaseline(const Baseline& b, const AuditEntry& audit) {
  return WithAuditedTx(audit, [&b](pg::Connection& c) -> util::Result<Baseline> {
    auto ch = ChartOf(c, b.CharacteristicID);
    if (!ch) return ch.error();
    if (!detail::SameShape(*ch, b)) return ErrBaselineChart;
    // A baseline already in force is met without an error of the database:
    // the refusal leaves the transaction usable, and no audit is written.
    auto rows = c.QueryValues(
        util::Format("INSERT INTO baselines (characteristic_id, chart_type, subgroup_size, cl, sigma, ucl, lcl, cl_r, "
                     "ucl_r, lcl_r, points, excluded_json, source, reason, created_by) VALUES ($1, $2, $3, $4, $5, "
                     "$6, $7, $8, $9, $10, $11, $12, $13, $14, $15) ON CONFLICT DO NOTHING RETURNING %s",
                     kBaselineColumns),
        b.CharacteristicID, b.ChartType, b.SubgroupSize, b.CL, b.Sigma, b.UCL, b.LCL, b.CLR, b.UCLR, b.LCLR, b.Points,
        detail::ExcludedJSON(b.Excluded), b.Source, b.Reason, b.CreatedBy);
    if (rows && rows->Count() == 0) return ErrBaselineInForce;
    return pg::ReadOne<Baseline>(rows, ReadBaseline);
  });
}

util::Result<std::vector<Baseline>> PgStore::ListBaselines(int64_t characteristicID) {
  return WithConn([characteristicID](pg::Connection& c) -> util::Result<std::vector<Baseline>> {
    auto rows = c.QueryValues(
        util::Format("SELECT %s FROM baselines WHERE characteristic_id = $1 ORDER BY id DESC", kBaselineColumns),
        characteristicID);
    if (!rows) return rows.error();
    return pg::ReadAll<Baseline>(*rows, ReadBaseline);
  });
}

util::Result<Baseline> PgStore::GetBaseline(int64_t id) {
  return WithConn([id](pg::Connection& c) { return BaselineByID(c, id); });
}

util::Result<Baseline> PgStore::RetireBaseline(int64_t id, std::string_view actor, std::string_view reason,
                                               const AuditEntry& audit) {
  return WithAuditedTx(audit, [&](pg::Connection& c) -> util::Result<Baseline> {
    auto rows = c.QueryValues(util::Format("UPDATE baselines SET retired_at = to_char(now() AT TIME ZONE 'UTC', "
                                           "'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"'), retired_by = $1, retire_reason = $2 "
                                           "WHERE id = $3 AND retired_at IS NULL RETURNING %s",
                                           kBaselineColumns),
                              actor, reason, id);
    if (rows && rows->Count() == 0) {
      auto existing = BaselineByID(c, id);
      if (!existing) return existing.error();
      return ErrBaselineRetired;
    }
    return pg::ReadOne<Baseline>(rows, ReadBaseline);
  });
}

}  // namespace store
