#pragma once

// How many wrong passwords are tolerated: per address and per account, over a sliding window.
// Kept in the database, so that every site process spends from the same budget.

#include <QString>

namespace ovsite {

class Database;

class LoginBudget {
public:
    static constexpr qint64 kWindowSeconds = 15 * 60;
    static constexpr int kPerAddress = 20;
    static constexpr int kPerAccount = 5;

    explicit LoginBudget(const Database& db) : db_(db) {}

    // Whether another attempt may be checked.
    bool Allows(const QString& address, const QString& account, qint64 now) const;
    // A wrong password from address for account.
    void Spend(const QString& address, const QString& account, qint64 now) const;
    // A right password: the account's failures are forgotten.
    void Forgive(const QString& account) const;

private:
    const Database& db_;
};

} // namespace ovsite
