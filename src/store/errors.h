// The error classes every store operation reports, with their fixed texts,
// and the two functions through which store operations turn database
// failures into them. Callers test a class with err.is(ErrNotFound); an error
// that wraps another with %w keeps its class.
#pragma once

#include <cstdint>
#include <string_view>

#include "util/error.h"

namespace store {

// A lookup by key found no row; an update or delete touched none.
inline const util::ErrorClass ErrNotFound{"запись не найдена"};
// A foreign-key rule refused the change (history under the record, or a
// parent row that does not exist); an event added to a finished session.
inline const util::ErrorClass ErrInUse{
    "удаление невозможно: по этой ветке есть история измерений/протоколы — деактивируйте запись вместо "
    "удаления"};
// A unique rule of the database refused the change. The database layer
// gives it (SQLite's own text with this class); each operation turns it into
// its own answer: a taken protocol number, a second baseline in force, the
// draft a characteristic already has.
inline const util::ErrorClass ErrUnique{"запись с такими значениями уже существует"};
// The protocol number is taken.
inline const util::ErrorClass ErrDuplicateNo{"протокол с таким номером уже существует"};
// The change would leave no active administrator.
inline const util::ErrorClass ErrLastAdmin{"это последний активный администратор — сначала назначьте другого"};
// A file offered for restore is not a database of this system.
inline const util::ErrorClass ErrNotBackup{"файл не является базой данных ПК «Kvarta»"};
// An import's preview no longer matches the catalogue it was made against.
inline const util::ErrorClass ErrCatalogChanged{"справочник изменился после просмотра — просмотрите файл заново"};
// Voiding a protocol needs a reason.
inline const util::ErrorClass ErrVoidReasonRequired{"аннулирование протокола: нужна причина"};

// Baselines: a second one in force for a characteristic; retiring one
// already retired; changing the chart of a characteristic whose limits are
// fixed; a baseline whose chart no longer is the characteristic's.
inline const util::ErrorClass ErrBaselineInForce{
    "у характеристики уже есть действующая база границ — сначала снимите фиксацию"};
inline const util::ErrorClass ErrBaselineRetired{"эта база границ уже снята"};
inline const util::ErrorClass ErrBaselineKeepsChart{
    "границы характеристики зафиксированы — чтобы изменить тип карты или объём подгруппы, сначала снимите "
    "фиксацию"};
inline const util::ErrorClass ErrBaselineChart{
    "тип карты или объём подгруппы характеристики изменились — обновите данные и зафиксируйте границы заново"};

// The database server cannot be reached or lost the connection; the store
// connects again at its next operation.
inline const util::ErrorClass ErrUnavailable{"база данных PostgreSQL недоступна"};
// What the API answers (503) while it is so: the details go to the log.
inline constexpr std::string_view kUnavailableText =
    "нет связи с базой данных — повторите действие через минуту; программа восстановит соединение сама";

// Why a store on a PostgreSQL database has no backup or restore of its own
// (the API answers it with 409).
inline constexpr std::string_view kPgBackupText =
    "база данных на сервере PostgreSQL: резервные копии и восстановление делаются средствами самого сервера "
    "(pg_dump и pg_restore, pg_basebackup, репликация) — в программе эта операция недоступна";

// Message (no class) of any operation called after Close().
inline constexpr std::string_view kClosedText = "база данных закрыта";

// Success stays success. An error whose message contains "FOREIGN KEY
// constraint failed" becomes "<ErrInUse text>: <database message>" of class
// ErrInUse; every other error (CHECK, NOT NULL, UNIQUE, …) is returned
// unchanged, without a class added.
util::Status WrapConstraint(const util::Status& st);

// For an UPDATE or DELETE that addresses one row by key: `ran` is the
// statement's outcome, `changes` the rows it changed (Connection::changes()).
// A failure goes through wrapConstraint; zero rows gives ErrNotFound.
util::Status MustAffect(const util::Status& ran, int64_t changes);

}  // namespace store
