// The process event endpoints: events attached to points of a measurement
// draft (a readjustment, a tool change, a new batch of material, …).
//
//   GET /api/events?sessionId=   POST /api/events   DELETE /api/events/{id}
//
// Every route is for any signed-in user (authz.h).
#pragma once

#include <memory>
#include <string_view>

#include "api/routes.h"
#include "http/message.h"
#include "store/store.h"

namespace api {

inline constexpr std::string_view kNeedSessionText = "нужен sessionId";
inline constexpr std::string_view kNeedEventText = "нужны sessionId и eventType";
inline constexpr std::string_view kPointIndexText = "pointIndex: 0…999";
inline constexpr std::string_view kBadEventIDText = "некорректный id";

class Events : public std::enable_shared_from_this<Events> {
 public:
  // The store must outlive the group.
  explicit Events(store::Store& s) : store_(s) {}
  // Registers the group's routes; the handlers share ownership of the group.
  void RegisterRoutes(Routes& router);

  void List(http::ResponseWriter& w, http::Request& r);
  void Create(http::ResponseWriter& w, http::Request& r);
  void Remove(http::ResponseWriter& w, http::Request& r);

 private:
  store::Store& store_;
};

}  // namespace api
