/*
 * Tests per-user secret hashes and authentication sessions on each store kind. A session is
 * created from a token, a user id and a time_t expiry. SessionUser resolves a token at a given
 * moment, or at the real clock when the moment is omitted, and deletes expired sessions along the
 * way. Changing a user's secret or deactivating the user ends that user's sessions.
 * SetFirstUserSecret stores a secret and its audit record only while none is set, even when two
 * Store objects race on one database.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "area_fixture.h"
#include "store/errors.h"

namespace store {
namespace {

using testing::AreaTest;

class AuthSessionsTest : public AreaTest {};

// 2024-05-31T14:03:00Z
constexpr std::time_t kNoon = 1717164180;

TEST_P(AuthSessionsTest, SecretHashIsEmptyUntilSetAndMissingUsersAreNotFound) {
  const int64_t id = AddUser("Иван", kRoleController);
  auto h = store_->UserSecretHash(id);
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(*h, "");

  // The hash text is stored and returned verbatim.
  ASSERT_TRUE(store_->SetUserSecret(id, "argon2id$v=19$m=65536,t=1,p=4$c2FsdA$a2V5").ok());
  EXPECT_EQ(*store_->UserSecretHash(id), "argon2id$v=19$m=65536,t=1,p=4$c2FsdA$a2V5");
  ASSERT_TRUE(store_->SetUserSecret(id, "").ok());  // reset
  EXPECT_EQ(*store_->UserSecretHash(id), "");

  // Id 404 is never created here, so it stands for a missing user.
  EXPECT_TRUE(store_->UserSecretHash(404).error().Is(ErrNotFound));
  EXPECT_TRUE(store_->SetUserSecret(404, "x").error().Is(ErrNotFound));
}

TEST_P(AuthSessionsTest, SessionIsValidThroughItsExpirySecondAndRemovedAfterIt) {
  const int64_t id = AddUser("Иван", kRoleController, false);
  ASSERT_TRUE(store_->CreateAuthSession("tok", id, kNoon).ok());
  // The expiry is stored as whole-second UTC text ending in Z.
  EXPECT_EQ(Text("SELECT expires_at FROM auth_sessions"), "2024-05-31T14:03:00Z");

  // Twelve hours before expiry and the expiry second itself both resolve, so the check is
  // inclusive.
  for (std::time_t at : {kNoon - 43200, kNoon}) {
    auto u = store_->SessionUser("tok", at);
    ASSERT_TRUE(u.ok()) << at << ": " << u.error().message();
    EXPECT_EQ(u->ID, id);
    EXPECT_EQ(u->Name, "Иван");
    EXPECT_EQ(u->Role, "controller");
    EXPECT_FALSE(u->Active);  // the stored flag; the access layer decides
  }
  // One second past expiry the lookup fails and, as the count shows, also deletes the row.
  auto late = store_->SessionUser("tok", kNoon + 1);
  ASSERT_FALSE(late.ok());
  EXPECT_TRUE(late.error().Is(ErrNotFound));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM auth_sessions"), 0);
  // Even going back in time does not bring it back.
  EXPECT_TRUE(store_->SessionUser("tok", kNoon).error().Is(ErrNotFound));
}

TEST_P(AuthSessionsTest, AnyLookupRemovesTheExpiredSessionsOfAllUsers) {
  const int64_t a = AddUser("Анна", kRoleAdmin);
  const int64_t b = AddUser("Борис", kRoleEngineer);
  // a-old expired one second before the lookup moment and b-old an hour before; b-live expires an
  // hour after.
  ASSERT_TRUE(store_->CreateAuthSession("a-old", a, kNoon - 1).ok());
  ASSERT_TRUE(store_->CreateAuthSession("b-old", b, kNoon - 3600).ok());
  ASSERT_TRUE(store_->CreateAuthSession("b-live", b, kNoon + 3600).ok());

  // Looking up an unknown token still sweeps every expired session, not only those tied to the
  // token or its user.
  EXPECT_TRUE(store_->SessionUser("no-such-token", kNoon).error().Is(ErrNotFound));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM auth_sessions"), 1);
  // token_hash holds exactly the string passed to CreateAuthSession.
  EXPECT_EQ(Text("SELECT token_hash FROM auth_sessions"), "b-live");
  EXPECT_EQ(store_->SessionUser("b-live", kNoon)->ID, b);
}

TEST_P(AuthSessionsTest, SessionOfAMissingUserIsInUseAndDeleteIsIdempotent) {
  // A session for a nonexistent user is refused as ErrInUse, not ErrNotFound.
  util::Status s = store_->CreateAuthSession("tok", 404, kNoon);
  ASSERT_FALSE(s.ok());
  EXPECT_TRUE(s.error().Is(ErrInUse));

  const int64_t id = AddUser("Иван", kRoleController);
  ASSERT_TRUE(store_->CreateAuthSession("tok", id, std::time(nullptr) + 60).ok());
  EXPECT_TRUE(store_->SessionUser("tok").ok());  // the real clock
  ASSERT_TRUE(store_->DeleteAuthSession("tok").ok());
  EXPECT_TRUE(store_->SessionUser("tok").error().Is(ErrNotFound));
  // Deleting a token that is already gone still succeeds.
  EXPECT_TRUE(store_->DeleteAuthSession("tok").ok());
}

}  // namespace
TEST_P(AuthSessionsTest, NewSecretOrDeactivationEndsTheUsersSessions) {
  const int64_t id = AddUser("Иван", kRoleController);
  const int64_t other = AddUser("Анна", kRoleAdmin);
  const std::time_t later = std::time(nullptr) + 3600;
  ASSERT_TRUE(store_->CreateAuthSession("a", id, later).ok());
  ASSERT_TRUE(store_->CreateAuthSession("b", other, later).ok());
  ASSERT_TRUE(store_->SetUserSecret(id, "").ok());  // reset
  // Resetting the secret ends this user's session "a" but leaves the other user's "b".
  EXPECT_TRUE(store_->SessionUser("a").error().Is(ErrNotFound));
  EXPECT_TRUE(store_->SessionUser("b").ok());

  ASSERT_TRUE(store_->CreateAuthSession("c", id, later).ok());
  // Saving the user with the active flag still true keeps its sessions.
  ASSERT_TRUE(store_->UpdateUserGuarded({id, "Иван", kRoleController, true}).ok());
  EXPECT_TRUE(store_->SessionUser("c").ok());  // still active: kept
  // Deactivating ends the session, and reactivating afterwards does not restore it.
  ASSERT_TRUE(store_->UpdateUserGuarded({id, "Иван", kRoleController, false}).ok());
  ASSERT_TRUE(store_->UpdateUserGuarded({id, "Иван", kRoleController, true}).ok());
  EXPECT_TRUE(store_->SessionUser("c").error().Is(ErrNotFound));
}

TEST_P(AuthSessionsTest, FirstSecretIsSetOnlyWhileThereIsNoneAndRecordedOnlyThen) {
  const int64_t id = AddUser("Иван", kRoleController);
  const AuditEntry audit{0, "", "Иван", "login", "auth", id, "первый вход"};
  // Counts login audit rows, which in this test only SetFirstUserSecret writes.
  const auto records = [this] { return Count("SELECT COUNT(*) FROM audit_log WHERE action = 'login'"); };

  auto first = store_->SetFirstUserSecret(id, "hash-1", audit);
  ASSERT_TRUE(first.ok()) << first.error().message();
  // true means this call set the secret, and its audit record was written with it.
  EXPECT_TRUE(*first);
  EXPECT_EQ(records(), 1);

  // With a secret already set the call succeeds but returns false, keeps hash-1 and writes no
  // record.
  auto second = store_->SetFirstUserSecret(id, "hash-2", audit);
  ASSERT_TRUE(second.ok()) << second.error().message();
  EXPECT_FALSE(*second);
  EXPECT_EQ(*store_->UserSecretHash(id), "hash-1");
  EXPECT_EQ(records(), 1);

  // After a reset the next first sign-in sets it again.
  ASSERT_TRUE(store_->SetUserSecret(id, "").ok());
  // The overload without an AuditEntry.
  EXPECT_TRUE(*store_->SetFirstUserSecret(id, "hash-3"));
  EXPECT_EQ(*store_->UserSecretHash(id), "hash-3");

  EXPECT_TRUE(store_->SetFirstUserSecret(404, "x", audit).error().Is(ErrNotFound));
}

// Two instances on one database, each completing the first sign-in of the
// same user at the same moment: exactly one secret is stored.
TEST_P(AuthSessionsTest, TwoInstancesSetTheFirstSecretOfAUserOnce) {
  auto other = Store::Open(dbSetting_);
  ASSERT_TRUE(other.ok()) << other.error().message();
  Store* instances[] = {store_.get(), other->get()};
  // Each of the twelve rounds uses a fresh user, since a single round of a race can pass by luck.
  for (int round = 0; round < 12; ++round) {
    const int64_t id = AddUser("Иван", kRoleController);
    const std::string hashes[] = {"hash-a", "hash-b"};
    util::Result<bool> outcome[2] = {false, false};
    // The latch releases both threads together, so the two SetFirstUserSecret calls overlap.
    std::latch start(2);
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        outcome[i] = instances[i]->SetFirstUserSecret(id, hashes[i], {0, "", "Иван", "login", "auth", id, ""});
      });
    }
    for (std::thread& t : threads) t.join();

    ASSERT_TRUE(outcome[0].ok()) << outcome[0].error().message();
    ASSERT_TRUE(outcome[1].ok()) << outcome[1].error().message();
    // Exactly one instance must report true: both true would mean both stored, and both false that
    // neither did.
    ASSERT_NE(*outcome[0], *outcome[1]) << "round " << round;
    // The stored hash belongs to the instance that reported true.
    EXPECT_EQ(*store_->UserSecretHash(id), hashes[*outcome[0] ? 0 : 1]);
    // Only the winner's audit record exists for this user.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM audit_log WHERE entity_id = " + std::to_string(id)), 1);
  }
}

KVARTA_ALL_STORES(AuthSessionsTest);

}  // namespace store
