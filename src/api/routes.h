// The system's routes: each is registered with the access it requires, and
// the access layer (authz.h) reads it from the route a request matches.
#pragma once

#include <initializer_list>
#include <memory>
#include <string_view>

#include "http/message.h"
#include "http/router.h"

namespace api {

// What a route requires of its caller. The zero value is left unnamed: it
// means "not declared", and registering a route with it ends the program at
// start-up.
enum class Access : unsigned char {
  Open = 1,  // everybody, signed in or not
  SignedIn,  // any signed-in user
  Engineer,  // engineers and administrators
  Admin,     // administrators only
};

// The router of the system's request handler.
using Routes = http::Router<Access>;

template <class Group>
using GroupMethod = void (Group::*)(http::ResponseWriter&, http::Request&);

// One route of an endpoint group: pattern, required access, member handler.
template <class Group>
struct MethodRoute {
  std::string_view Pattern;
  api::Access Access;
  GroupMethod<Group> Method;
};

// Registers an endpoint group's member handlers; each route's handler shares
// ownership of the group.
template <class Group>
void RegisterMethods(Routes& routes, const std::shared_ptr<Group>& self,
                     std::initializer_list<MethodRoute<Group>> list) {
  for (const MethodRoute<Group>& route : list) {
    routes.Handle(route.Pattern, route.Access,
                  [self, m = route.Method](http::ResponseWriter& w, http::Request& r) { ((*self).*m)(w, r); });
  }
}

}  // namespace api
