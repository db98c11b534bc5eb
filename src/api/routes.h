// Registering an endpoint group's member handlers: each route's handler
// shares ownership of the group.
#pragma once

#include <initializer_list>
#include <memory>
#include <string_view>
#include <utility>

#include "http/message.h"
#include "http/router.h"

namespace api {

template <class Group>
using GroupMethod = void (Group::*)(http::ResponseWriter&, http::Request&);

template <class Group>
void registerMethods(http::Router& router, const std::shared_ptr<Group>& self,
                     std::initializer_list<std::pair<std::string_view, GroupMethod<Group>>> routes) {
  for (const auto& [pattern, method] : routes) {
    router.handle(pattern, [self, m = method](http::ResponseWriter& w, http::Request& r) { ((*self).*m)(w, r); });
  }
}

}  // namespace api
