// The catalogue endpoints: products, operations, characteristics,
// instruments, users and the catalogue tree. Each writing endpoint checks
// its rules (422 with a fixed text, nothing stored), makes one store call
// and writes one audit record; updates answer the body they were sent, with
// the path's id.
//
//   GET /api/tree                       GET, POST /api/products
//   PUT, DELETE /api/products/{id}      GET (?productId=), POST /api/operations
//   PUT, DELETE /api/operations/{id}    GET (?operationId=), POST /api/characteristics
//   GET, PUT, DELETE /api/characteristics/{id}
//   GET, POST /api/instruments          PUT, DELETE /api/instruments/{id}
//   GET, POST /api/users                PUT, DELETE /api/users/{id}
//
// Access levels are the access layer's (authz.h); the endpoints do not check
// them again.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "api/routes.h"
#include "http/message.h"
#include "store/records.h"
#include "store/store.h"

namespace api {

// Rule texts of the catalogue (422 answers; "неверный id" and the missing
// list parameters are 400).
inline constexpr std::string_view kBadIDText = "неверный id";
inline constexpr std::string_view kNeedProductIDText = "нужен параметр productId";
inline constexpr std::string_view kNeedOperationIDText = "нужен параметр operationId";
inline constexpr std::string_view kProductNameText = "наименование изделия обязательно";
inline constexpr std::string_view kOperationCreateText = "нужны productId и наименование операции";
inline constexpr std::string_view kOperationNameText = "наименование операции обязательно";
inline constexpr std::string_view kCharacteristicNameText = "нужны operationId и наименование характеристики";
inline constexpr std::string_view kDataKindText = "dataKind должен быть variable или attribute";
inline constexpr std::string_view kSubgroupText = "объём подгруппы должен быть ≥ 1";
inline constexpr std::string_view kLimitsText = "USL должен быть строго больше LSL (ТЗ §8)";
inline constexpr std::string_view kDistributionText =
    "distribution должен быть одним из: normal, auto, lognormal, weibull, foldedNormal, rayleigh, boxCox, johnson";
inline constexpr std::string_view kDecimalsText = "decimals должен быть от 0 до 6";
// The decimals a passport may set for its figures.
inline constexpr int64_t kMinDecimals = 0;
inline constexpr int64_t kMaxDecimals = 6;
inline constexpr std::string_view kDesignationText = "обозначение СИ обязательно";
inline constexpr std::string_view kUserRuleText = "нужны имя и роль (controller/engineer/admin)";
inline constexpr std::string_view kChangeReasonText =
    "причина изменения — не менее 5 символов (или оставьте поле пустым)";

// Number text of audit details: "—" when absent; otherwise the shortest
// decimal form that reads back as the same double, in exponent form when
// the decimal exponent is below -4 or at least 6 (1e+06, 2.5e-05).
std::string FmtOptF(const std::optional<double>& v);

// The change description of a characteristic, old against new: for each
// differing field in passport order, "label: old → new", joined with "; ";
// "" when nothing differs.
std::string CharDiff(const store::Characteristic& before, const store::Characteristic& after);

// Applies the characteristic defaults (empty data kind → "variable",
// subgroup size 0 → 1, empty distribution → "normal") and checks the rules; the first failing rule's text,
// or none when the record may be stored.
std::optional<std::string_view> ValidCharacteristic(store::Characteristic& c);

class Catalog : public std::enable_shared_from_this<Catalog> {
 public:
  // The store must outlive the group.
  explicit Catalog(store::Store& s) : store_(s) {}
  // Registers the group's routes; the handlers share ownership of the group.
  void RegisterRoutes(Routes& router);

  void Tree(http::ResponseWriter& w, http::Request& r);

  void ListProducts(http::ResponseWriter& w, http::Request& r);
  void CreateProduct(http::ResponseWriter& w, http::Request& r);
  void UpdateProduct(http::ResponseWriter& w, http::Request& r);
  void DeleteProduct(http::ResponseWriter& w, http::Request& r);

  void ListOperations(http::ResponseWriter& w, http::Request& r);
  void CreateOperation(http::ResponseWriter& w, http::Request& r);
  void UpdateOperation(http::ResponseWriter& w, http::Request& r);
  void DeleteOperation(http::ResponseWriter& w, http::Request& r);

  void ListCharacteristics(http::ResponseWriter& w, http::Request& r);
  void GetCharacteristic(http::ResponseWriter& w, http::Request& r);
  void CreateCharacteristic(http::ResponseWriter& w, http::Request& r);
  void UpdateCharacteristic(http::ResponseWriter& w, http::Request& r);
  void DeleteCharacteristic(http::ResponseWriter& w, http::Request& r);

  void ListInstruments(http::ResponseWriter& w, http::Request& r);
  void CreateInstrument(http::ResponseWriter& w, http::Request& r);
  void UpdateInstrument(http::ResponseWriter& w, http::Request& r);
  void DeleteInstrument(http::ResponseWriter& w, http::Request& r);

  // The user list is open (the sign-in screen shows it); writes need an
  // administrator, and the store refuses to lose the last active one (409).
  void ListUsers(http::ResponseWriter& w, http::Request& r);
  void CreateUser(http::ResponseWriter& w, http::Request& r);
  void UpdateUser(http::ResponseWriter& w, http::Request& r);
  void DeleteUser(http::ResponseWriter& w, http::Request& r);

 private:
  store::Store& store_;
};

}  // namespace api
