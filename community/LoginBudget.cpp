/*
 * Limits wrong passwords through login_failures rows tagged with an address scope or an account
 * scope. Spend adds one row per scope, Allows counts the rows inside the window, and Forgive
 * clears the account's rows.
 */
#include "LoginBudget.h"

#include "Database.h"

namespace ovsite {

namespace {

QString AddressScope(const QString& address) {
    return QStringLiteral("address:") + address;
}

QString AccountScope(const QString& account) {
    return QStringLiteral("account:") + account;
}

} // namespace

bool LoginBudget::Allows(const QString& address, const QString& account, qint64 now) const {
    const QString count =
        QStringLiteral("SELECT COUNT(*) FROM login_failures WHERE scope = ? AND at > ?");
    const qint64 since = now - kWindowSeconds;
    // Both scopes must be under their limit: after five failures on an account within 15 minutes,
    // 5 < 5 is false and the account is blocked.
    return db_.Number(count, {AddressScope(address), since}) < kPerAddress &&
           db_.Number(count, {AccountScope(account), since}) < kPerAccount;
}

void LoginBudget::Spend(const QString& address, const QString& account, qint64 now) const {
    // Pruning rows at or before the window start keeps the table small; Allows counts only later
    // rows anyway.
    db_.Run(QStringLiteral("DELETE FROM login_failures WHERE at <= ?"), {now - kWindowSeconds});
    const QString insert = QStringLiteral("INSERT INTO login_failures (scope, at) VALUES (?, ?)");
    db_.Run(insert, {AddressScope(address), now});
    db_.Run(insert, {AccountScope(account), now});
}

void LoginBudget::Forgive(const QString& account) const {
    // The address scope is left alone, so its count keeps running.
    db_.Run(QStringLiteral("DELETE FROM login_failures WHERE scope = ?"), {AccountScope(account)});
}

} // namespace ovsite
