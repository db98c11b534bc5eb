#include "util/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace util {
namespace {

// RFC 4648 section 10 test vectors, padded and unpadded.
TEST(Base64, KnownAnswersRoundTrip) {
  struct Case {
    std::string Plain, Padded, Raw;
  };
  const Case cases[] = {
      {"", "", ""},
      {"f", "Zg==", "Zg"},
      {"fo", "Zm8=", "Zm8"},
      {"foo", "Zm9v", "Zm9v"},
      {"foob", "Zm9vYg==", "Zm9vYg"},
      {"fooba", "Zm9vYmE=", "Zm9vYmE"},
      {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
      {std::string("\x00\xff\xfe\x3e\x3f", 5), "AP/+Pj8=", "AP/+Pj8"},  // every high bit, '+' and '/'
  };
  for (const Case& tc : cases) {
    EXPECT_EQ(Base64Encode(tc.Plain), tc.Padded);
    EXPECT_EQ(Base64EncodeRaw(tc.Plain), tc.Raw);
    EXPECT_EQ(Base64Decode(tc.Padded), tc.Plain) << tc.Padded;
    EXPECT_EQ(Base64DecodeRaw(tc.Raw), tc.Plain) << tc.Raw;
  }
}

TEST(Base64, SaltAndKeyLengthsOfStoredHashes) {
  EXPECT_EQ(Base64EncodeRaw(std::string(16, '\x5a')).size(), 22u);
  EXPECT_EQ(Base64EncodeRaw(std::string(32, '\x5a')).size(), 43u);
}

TEST(Base64, MalformedTextsAreRefused) {
  for (const char* bad : {"Zg", "Zg=", "Zg===", "Z===", "Zm9v=", "Zm=v", "Zm9v\n", "Zm 9v", "Zm9-", "Zm9_", "Zm9vY"}) {
    EXPECT_FALSE(Base64Decode(bad).has_value()) << bad;
  }
  for (const char* bad : {"Zg==", "Zm8=", "Z", "Zm9vY", "Zm9 ", "Zm9-", "é"}) {
    EXPECT_FALSE(Base64DecodeRaw(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace util
