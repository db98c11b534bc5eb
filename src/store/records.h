// The records the store reads and writes: the catalogue (products,
// operations, characteristics, instruments, users), the catalogue tree and
// the audit log.
//
// Plain values with public members in the order of their JSON form (the JSON
// encoding lives with the endpoints). Nullable columns are std::optional: an
// absent value is SQL NULL and JSON null. Flags are stored as 1 or 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace store {

// Roles of users (the CHECK rule of `users`.`role`).
inline constexpr const char* kRoleController = "controller";
inline constexpr const char* kRoleEngineer = "engineer";
inline constexpr const char* kRoleAdmin = "admin";

// Data kinds of a characteristic.
inline constexpr const char* kDataKindVariable = "variable";
inline constexpr const char* kDataKindAttribute = "attribute";

struct Product {
  int64_t ID = 0;
  std::string Name;
  std::string DrawingNo;
  bool Active = false;
};

struct Operation {
  int64_t ID = 0;
  int64_t ProductID = 0;
  std::string Name;
  std::string Workshop;
  bool Active = false;
};

// The characteristic passport. An empty ChartType means the chart is chosen
// automatically (see suggestedChart).
struct Characteristic {
  int64_t ID = 0;
  int64_t OperationID = 0;
  std::string Name;
  std::string Unit;
  std::optional<double> Nominal;
  std::optional<double> LSL;
  std::optional<double> USL;
  std::string DataKind;  // "variable" or "attribute"
  int64_t SubgroupSize = 0;
  std::optional<int64_t> InstrumentID;
  std::string ChartType;
  bool Active = false;
  std::string Distribution;  // capability model: "normal", "auto" or a model code
  // The number files from measuring machines name it by (K2001: "1.1",
  // "D67 H9"); none when it has none.
  std::optional<std::string> Number;
  std::optional<int64_t> Decimals;  // decimals of its figures, 0…6; none: decided by the interface

  bool operator==(const Characteristic&) const = default;
};

struct Instrument {
  int64_t ID = 0;
  std::string Designation;
  std::string Kind;
  std::string Unit;
  std::optional<double> Resolution;
  std::optional<double> RangeMin;
  std::optional<double> RangeMax;
  std::string VerifiedAt;     // YYYY-MM-DD, empty = not set
  std::string VerifiedUntil;  // YYYY-MM-DD, empty = not set
  std::string Note;
  bool Active = false;
};

// A user of the system. The secret hash never travels in this record.
struct User {
  int64_t ID = 0;
  std::string Name;
  std::string Role;  // "controller", "engineer" or "admin"
  bool Active = false;
};

// Catalogue tree: active records only, each level ordered by name. A
// characteristic of the tree is its passport and the chart the measurement
// workspace opens with.
struct TreeCharacteristic : Characteristic {
  std::string SuggestedChart;
};

struct TreeOperation {
  int64_t ID = 0;
  int64_t ProductID = 0;
  std::string Name;
  std::string Workshop;
  bool Active = false;
  std::vector<TreeCharacteristic> Characteristics;
};

struct TreeProduct {
  int64_t ID = 0;
  std::string Name;
  std::string DrawingNo;
  bool Active = false;
  std::vector<TreeOperation> Operations;
};

// One row of the audit log. EntityID is 0 when the change concerns no
// single row; ID and CreatedAt are set by the database. Changes is the JSON
// text of the changed fields, {field: [before, after]} ("" when the record
// names none; a secret never appears in it); Reason is the reason given for
// the change ("" when none was asked or given).
struct AuditEntry {
  int64_t ID = 0;
  std::string CreatedAt;  // UTC, 2024-05-31T14:03:00Z
  std::string Actor;
  std::string Action;  // "create", "update", "delete", "login", "login-fail", "logout"
  std::string Entity;
  int64_t EntityID = 0;
  std::string Details;
  std::string Changes{};  // braces: records listed without these two stay complete
  std::string Reason{};
};

// The chart type a characteristic's passport calls for: its own ChartType
// when set; "P" for attribute data; otherwise by subgroup size n: n <= 1
// "XMR", 2..9 "XR", 10 and more "XS".
std::string SuggestedChart(const Characteristic& c);

}  // namespace store
