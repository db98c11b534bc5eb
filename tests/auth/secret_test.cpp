#include "auth/secret.h"

#include <argon2.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "auth/gate.h"
#include "auth/random.h"
#include "auth/token_hash.h"
#include "util/base64.h"

namespace auth {
namespace {

const std::string kSalt = "0123456789abcdef";  // 16 bytes

// Derives with the library itself and writes the stored form by hand.
std::string StoredByHand(const std::string& secret, int version, uint32_t m, uint32_t t, uint32_t p,
                         size_t keyLen = 32) {
  std::string key(keyLen, '\0');
  EXPECT_EQ(
      argon2id_hash_raw(t, m, p, secret.data(), secret.size(), kSalt.data(), kSalt.size(), key.data(), key.size()),
      ARGON2_OK);
  return "argon2id$v=" + std::to_string(version) + "$m=" + std::to_string(m) + ",t=" + std::to_string(t) +
         ",p=" + std::to_string(p) + "$" + util::Base64EncodeRaw(kSalt) + "$" + util::Base64EncodeRaw(key);
}

bool Verifies(const std::string& secret, const std::string& stored) {
  auto r = VerifySecret(secret, stored);
  EXPECT_TRUE(r.ok()) << stored << ": " << r.error().message();
  return r.ok() && *r;
}

TEST(HashSecret, WritesTheStoredFormWithAFreshSaltAndVerifies) {
  auto a = HashSecret(" 1234 ");
  auto b = HashSecret(" 1234 ");
  ASSERT_TRUE(a.ok()) << a.error().message();
  ASSERT_TRUE(b.ok()) << b.error().message();
  const std::regex form(R"(argon2id\$v=19\$m=65536,t=1,p=4\$[A-Za-z0-9+/]{22}\$[A-Za-z0-9+/]{43})");
  EXPECT_TRUE(std::regex_match(*a, form)) << *a;
  EXPECT_NE(*a, *b);  // a new salt each time

  EXPECT_TRUE(Verifies(" 1234 ", *a));
  EXPECT_FALSE(Verifies("1234", *a));  // the secret is taken untrimmed
  EXPECT_FALSE(Verifies(" 1235 ", *a));
}

TEST(VerifySecret, MatchesKeysDerivedByTheLibraryUnderTheStoredParameters) {
  const std::string secret = "пароль";
  // The production parameters; then small ones, another key length, and a
  // version that is read but not compared.
  const std::string cases[] = {
      StoredByHand(secret, 19, 65536, 1, 4),
      StoredByHand(secret, 19, 64, 2, 1),
      StoredByHand(secret, 19, 32, 1, 2, 16),
      StoredByHand(secret, 16, 64, 1, 1),
  };
  for (const std::string& stored : cases) {
    EXPECT_TRUE(Verifies(secret, stored)) << stored;
    EXPECT_FALSE(Verifies("Пароль", stored)) << stored;
  }
}

TEST(VerifySecret, AcceptsTheLibrarysOwnEncoding) {
  const std::string secret = "4321";
  char encoded[256];
  ASSERT_EQ(argon2id_hash_encoded(1, 64, 1, secret.data(), secret.size(), kSalt.data(), kSalt.size(), 32, encoded,
                                  sizeof encoded),
            ARGON2_OK);
  ASSERT_EQ(encoded[0], '$');
  EXPECT_TRUE(Verifies(secret, encoded + 1));
}

TEST(VerifySecret, MalformedStoredTextsAreBadHash) {
  const std::string salt = util::Base64EncodeRaw(kSalt);
  const std::string key = util::Base64EncodeRaw(std::string(32, 'k'));
  const std::string tail = "$" + salt + "$" + key;
  const std::string bad[] = {
      "",
      "argon2id$v=19$m=64,t=1,p=1$" + salt,        // four parts
      "argon2id$v=19$m=64,t=1,p=1" + tail + "$x",  // six parts
      "argon2i$v=19$m=64,t=1,p=1" + tail,          // another variant
      "argon2id$19$m=64,t=1,p=1" + tail,           // no "v="
      "argon2id$v=x$m=64,t=1,p=1" + tail,
      "argon2id$v=19$m=64,t=1" + tail,              // p missing
      "argon2id$v=19$t=1,m=64,p=1" + tail,          // order
      "argon2id$v=19$m=64,t=1,p=256" + tail,        // p beyond 8 bits
      "argon2id$v=19$m=4294967296,t=1,p=1" + tail,  // m beyond 32 bits
      "argon2id$v=19$m=-64,t=1,p=1" + tail,
      "argon2id$v=19$m=64,t=1,p=1$" + salt + "==$" + key,  // padded
      "argon2id$v=19$m=64,t=1,p=1$" + salt + "$" + key + "!",
      // Values the derivation cannot take.
      "argon2id$v=19$m=64,t=0,p=1" + tail,
      "argon2id$v=19$m=64,t=1,p=0" + tail,
      "argon2id$v=19$m=7,t=1,p=1" + tail,
      "argon2id$v=19$m=64,t=1,p=1$" + util::Base64EncodeRaw("short") + "$" + key,
      "argon2id$v=19$m=64,t=1,p=1$" + salt + "$",  // an empty key would match any secret
      "argon2id$v=19$m=64,t=1,p=1$" + salt + "$" + util::Base64EncodeRaw("abc"),
  };
  for (const std::string& stored : bad) {
    auto r = VerifySecret("1234", stored);
    ASSERT_FALSE(r.ok()) << stored;
    EXPECT_TRUE(r.error().Is(ErrBadHash)) << stored << ": " << r.error().message();
    EXPECT_EQ(r.error().message(), "auth: повреждённый формат хэша секрета");
  }
}

TEST(NewToken, Is64LowercaseHexAndFresh) {
  auto a = NewToken();
  auto b = NewToken();
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_TRUE(std::regex_match(*a, std::regex("[0-9a-f]{64}"))) << *a;
  EXPECT_NE(*a, *b);
}

TEST(DerivationGate, LetsAtMostFourRunAtOnce) {
  DerivationGate gate;
  std::atomic<int> running{0}, peak{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 12; ++i) {
    threads.emplace_back([&] {
      const auto r = gate.Run([&] {
        const int now = ++running;
        int seen = peak.load();
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        --running;
        return 7;
      });
      EXPECT_EQ(r, 7);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_LE(peak.load(), DerivationGate::kMaxConcurrent);
  EXPECT_GE(peak.load(), 1);
  EXPECT_EQ(running.load(), 0);
}

TEST(DerivationGate, RefusesAtOnceWhenTheQueueIsFull) {
  DerivationGate gate;
  std::promise<void> open;
  std::shared_future<void> opened = open.get_future().share();
  constexpr int kAdmitted = DerivationGate::kMaxConcurrent + DerivationGate::kMaxWaiting;
  std::vector<std::thread> threads;
  std::atomic<int> ran{0};
  for (int i = 0; i < kAdmitted; ++i)
    threads.emplace_back([&] {
      EXPECT_TRUE(gate.Run([&] {
        opened.wait();
        return ++ran;
      }));
    });
  while (gate.Admitted() < kAdmitted) std::this_thread::yield();
  EXPECT_FALSE(gate.Run([] { return 0; }).has_value());
  open.set_value();
  for (auto& t : threads) t.join();
  EXPECT_EQ(ran.load(), kAdmitted);
  EXPECT_EQ(gate.Run([] { return 5; }), 5);  // room again
}

TEST(TokenHash, IsTheLowercaseHexSHA256OfTheToken) {
  EXPECT_EQ(*TokenHash("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(*TokenHash(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

}  // namespace
}  // namespace auth
