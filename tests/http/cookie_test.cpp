#include "http/cookie.h"

#include <gtest/gtest.h>

TEST(Cookie, FirstCookieOfANameIsTaken) {
  http::Request r = http::Request::Make("GET", "/");
  r.HeaderFields.Add("Cookie", "a=1; spc_session=\"tok1\"; spc_session=tok2");
  EXPECT_EQ(r.Cookie("spc_session"), "tok1");
  EXPECT_EQ(r.Cookie("none"), std::nullopt);
}

TEST(Cookie, SetCookieFormats) {
  http::Cookie c{"spc_session", "abc", "/", 43200, true, false, http::SameSite::Lax};
  EXPECT_EQ(http::FormatSetCookie(c), "spc_session=abc; Path=/; Max-Age=43200; HttpOnly; SameSite=Lax");
  c.Value = "";
  c.MaxAge = 0;
  EXPECT_EQ(http::FormatSetCookie(c), "spc_session=; Path=/; Max-Age=0; HttpOnly; SameSite=Lax");
}
