/*
 * Tests the user operations on every store kind through the AreaTest fixture: creating, listing
 * and reading users, the role check, and the guard that keeps one active administrator. The
 * guarded update and delete are checked for refusal, for ignoring users who are not active
 * administrators, and for missing ids. They are also checked for removing a user's sign-in
 * sessions while unlinking his history, and for two store instances racing to remove the last two
 * administrators. KVARTA_ALL_STORES runs each test on SQLite and, in a PostgreSQL build, on a
 * fresh PostgreSQL database.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <iterator>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "area_fixture.h"
#include "store/errors.h"

namespace store {
namespace {

using testing::AreaTest;

class UsersTest : public AreaTest {
 protected:
  // Records a failure and returns a default User when GetUser fails, so callers can still compare
  // fields.
  User Read(int64_t id) {
    auto u = store_->GetUser(id);
    EXPECT_TRUE(u.ok()) << u.error().message();
    return u.ok() ? *u : User{};
  }
};

// ListUsers orders by name, so Андреев comes first whatever the insertion order. CountActiveAdmins
// is 1 because Андреев is inactive and Иванов is a controller.
TEST_P(UsersTest, CreateListCountAndGet) {
  const int64_t b = AddUser("Борисов Б.Б.", kRoleAdmin);
  AddUser("Андреев А.А.", kRoleAdmin, false);
  AddUser("Иванов И.И.", kRoleController);

  auto all = store_->ListUsers();
  ASSERT_TRUE(all.ok());
  ASSERT_EQ(all->size(), 3u);
  EXPECT_EQ((*all)[0].Name, "Андреев А.А.");
  EXPECT_EQ((*all)[1].Name, "Борисов Б.Б.");
  EXPECT_EQ(*store_->CountUsers(), 3);
  EXPECT_EQ(*store_->CountActiveAdmins(), 1);

  User got = Read(b);
  EXPECT_EQ(got.Role, "admin");
  EXPECT_TRUE(got.Active);
  // An id with no row gives ErrNotFound.
  EXPECT_TRUE(store_->GetUser(404).error().Is(ErrNotFound));
}

// "Admin" differs from the valid role only in case; the database's check rule rejects it, the
// error gets no class, and no row is written.
TEST_P(UsersTest, RoleOutsideTheThreeFailsOnTheCheckRuleWithoutClass) {
  auto r = store_->CreateUser(User{0, "Пётр", "Admin", true});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().Class(), nullptr);
  // The database's own text.
  const char* said = OnPostgres() ? "violates check constraint" : "CHECK constraint failed";
  EXPECT_NE(r.error().message().find(said), std::string::npos) << r.error().message();
  EXPECT_EQ(*store_->CountUsers(), 0);
}

// With two active administrators one may go; the other then stays.
TEST_P(UsersTest, TheLastActiveAdministratorCannotBeDemotedDeactivatedOrDeleted) {
  const int64_t a = AddUser("Анна", kRoleAdmin);
  const int64_t b = AddUser("Борис", kRoleAdmin);

  // Deactivating a while b is still active passes the guard and leaves exactly one active
  // administrator.
  ASSERT_TRUE(store_->UpdateUserGuarded(User{a, "Анна", kRoleAdmin, false}).ok());
  EXPECT_EQ(*store_->CountActiveAdmins(), 1);

  // Each of these would leave no active administrator, so each is refused and b's row stays as it
  // was.
  const User refused[] = {
      {b, "Борис", kRoleAdmin, false},       // deactivated
      {b, "Борис", kRoleEngineer, true},     // demoted
      {b, "Борис", kRoleController, false},  // both
  };
  for (const User& u : refused) {
    util::Status s = store_->UpdateUserGuarded(u);
    ASSERT_FALSE(s.ok()) << u.Role << " " << u.Active;
    EXPECT_TRUE(s.error().Is(ErrLastAdmin));
    EXPECT_EQ(s.error().message(), "это последний активный администратор — сначала назначьте другого");
  }
  util::Status del = store_->DeleteUserGuarded(b);
  ASSERT_FALSE(del.ok());
  EXPECT_TRUE(del.error().Is(ErrLastAdmin));

  User still = Read(b);
  EXPECT_EQ(still.Role, "admin");
  EXPECT_TRUE(still.Active);

  // Renaming keeps him an active administrator: no guard needed.
  ASSERT_TRUE(store_->UpdateUserGuarded(User{b, "Борис Б.", kRoleAdmin, true}).ok());
  EXPECT_EQ(Read(b).Name, "Борис Б.");

  // Once another is active again, the first can go.
  ASSERT_TRUE(store_->UpdateUserGuarded(User{a, "Анна", kRoleAdmin, true}).ok());
  EXPECT_TRUE(store_->UpdateUserGuarded(User{b, "Борис Б.", kRoleEngineer, true}).ok());
  EXPECT_TRUE(store_->DeleteUserGuarded(b).ok());
  EXPECT_EQ(*store_->CountActiveAdmins(), 1);
}

// The guard applies only when the target is now an active administrator. Here no active
// administrator exists at all, yet all three changes go through.
TEST_P(UsersTest, GuardIgnoresUsersWhoAreNotActiveAdministrators) {
  const int64_t inactiveAdmin = AddUser("Анна", kRoleAdmin, false);
  const int64_t controller = AddUser("Иван", kRoleController);
  EXPECT_TRUE(store_->UpdateUserGuarded(User{controller, "Иван", kRoleEngineer, false}).ok());
  EXPECT_TRUE(store_->DeleteUserGuarded(controller).ok());
  EXPECT_TRUE(store_->DeleteUserGuarded(inactiveAdmin).ok());
  EXPECT_EQ(*store_->CountUsers(), 0);
}

// For either target role a missing id gives ErrNotFound rather than ErrLastAdmin, though no active
// administrator exists.
TEST_P(UsersTest, GuardedOperationsOnAMissingUserAreNotFound) {
  const User missing[] = {{404, "x", kRoleAdmin, true}, {404, "x", kRoleEngineer, true}};
  for (const User& u : missing) {
    util::Status s = store_->UpdateUserGuarded(u);
    ASSERT_FALSE(s.ok()) << u.Role;
    EXPECT_TRUE(s.error().Is(ErrNotFound)) << u.Role;
  }
  EXPECT_TRUE(store_->DeleteUserGuarded(404).error().Is(ErrNotFound));
}

// The history row linked to Ivan survives with user_id set to NULL, while his sign-in session row
// is deleted.
TEST_P(UsersTest, DeletingAUserRemovesHisSignInSessionsAndClearsHistoryLinks) {
  AddUser("Анна", kRoleAdmin);
  const int64_t ivan = AddUser("Иван", kRoleController);
  const int64_t ch = AddCharacteristic(AddOperation(AddProduct("Вал"), "Токарная"), "Диаметр");
  Exec("INSERT INTO sessions (characteristic_id, user_id) VALUES (" + std::to_string(ch) + ", " + std::to_string(ivan) +
       ")");
  ASSERT_TRUE(store_->CreateAuthSession("tok-ivan", ivan, std::time(nullptr) + 3600).ok());

  ASSERT_TRUE(store_->DeleteUserGuarded(ivan).ok());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM auth_sessions"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sessions WHERE user_id IS NULL"), 1);
}

// Two instances of the program on one database, each taking away one of
// the last two active administrators at the same moment: one change is
// refused, one administrator remains. Several rounds, so that the two
// changes overlap in some of them.
TEST_P(UsersTest, TwoInstancesCannotTakeAwayTheLastTwoAdministratorsAtOnce) {
  // A second Store on the same setting stands for the other program instance, with a connection of
  // its own.
  auto other = Store::Open(dbSetting_);
  ASSERT_TRUE(other.ok()) << other.error().message();
  Store* instances[] = {store_.get(), other->get()};
  enum class Change { Demote, Deactivate, Delete };
  const auto apply = [](Store& s, Change change, int64_t id) {
    const AuditEntry audit{0, "", "Анна", "update", "user", id, ""};
    switch (change) {
      case Change::Demote:
        return s.UpdateUserGuarded({id, "админ", kRoleEngineer, true}, audit);
      case Change::Deactivate:
        return s.UpdateUserGuarded({id, "админ", kRoleAdmin, false}, audit);
      case Change::Delete:
        return s.DeleteUserGuarded(id, audit);
    }
    return util::Status();
  };
  // Six pairings cover each same-kind and each mixed pair of changes; 24 rounds run through them
  // four times.
  const Change rounds[][2] = {{Change::Delete, Change::Delete},         {Change::Demote, Change::Demote},
                              {Change::Deactivate, Change::Deactivate}, {Change::Demote, Change::Delete},
                              {Change::Delete, Change::Deactivate},     {Change::Deactivate, Change::Demote}};
  int64_t survivor = 0;
  for (int round = 0; round < 24; ++round) {
    const Change* changes = rounds[round % std::size(rounds)];
    // Two fresh administrators each round; once the previous survivor is deactivated, exactly
    // these two are active.
    const int64_t ids[] = {AddUser("админ", kRoleAdmin), AddUser("админ", kRoleAdmin)};
    // The survivor of the round before steps down: two active administrators.
    if (survivor != 0) ASSERT_TRUE(store_->UpdateUserGuarded({survivor, "админ", kRoleAdmin, false}).ok());
    ASSERT_EQ(*store_->CountActiveAdmins(), 2);

    util::Status outcome[2];
    // The latch releases both threads together so the two changes start at the same moment.
    std::latch start(2);
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        outcome[i] = apply(*instances[i], changes[i], ids[i]);
      });
    }
    for (std::thread& t : threads) t.join();

    // Exactly one change must win. refused is 1 when outcome[0] succeeded and 0 otherwise. If
    // instance 0 won, refused is 1 and ids[1] becomes the next round's survivor.
    ASSERT_EQ(*store_->CountActiveAdmins(), 1) << "round " << round;
    const int refused = outcome[0].ok() ? 1 : 0;
    ASSERT_TRUE(outcome[1 - refused].ok()) << outcome[1 - refused].error().message();
    ASSERT_FALSE(outcome[refused].ok()) << "round " << round;
    EXPECT_TRUE(outcome[refused].error().Is(ErrLastAdmin)) << outcome[refused].error().message();
    survivor = ids[refused];
  }
}

// Instantiates every UsersTest test once for each store kind.
KVARTA_ALL_STORES(UsersTest);

}  // namespace
}  // namespace store
