/*
 * Keeps member accounts in the members table. Sign-up checks the name and password length, hashes
 * the password with Argon2id and stores it with a random folder secret. A password check always
 * runs one verification, against a decoy hash when the name is unknown, so both answers cost about
 * the same. The upload folder is the name, a dash and the secret. MemberOfFolder splits it at the
 * last dash, which works because valid names cannot contain one, and accepts it only when it
 * equals the member's current folder.
 */
#include "Accounts.h"

#include "Database.h"
#include "Secrets.h"

#include <sodium.h>

#include <QRegularExpression>
#include <QSqlQuery>

namespace ovsite {

namespace {

// Shared by SignUp and RenewFolder, so a renewed secret has the same size as the first.
constexpr int kFolderSecretBytes = 12; // 96 random bits

// Argon2id at libsodium's interactive cost; empty when memory runs out.
QString HashPassword(const QString& password) {
    // The password is hashed as its UTF-8 bytes; VerifyPassword must encode it the same way to
    // match.
    const QByteArray utf8 = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(hash, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    // libsodium writes a NUL-terminated ASCII string into hash, so reading it as Latin-1 keeps it
    // unchanged.
    return QString::fromLatin1(hash);
}

bool VerifyPassword(const QString& hash, const QString& password) {
    const QByteArray stored = hash.toLatin1();
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size())) == 0;
}

// Checked against when the member is unknown, so that the answer takes as long.
const QString& DecoyHash() {
    // Computed once, on the first check of an unknown name, and reused after that.
    static const QString hash = HashPassword(RandomHex(16));
    return hash;
}

} // namespace

bool Accounts::IsValidName(const QString& name) {
    // Examples: "a_1" passes; "ab" is too short and "Abc" starts upper-case, so both fail.
    static const QRegularExpression rule(QStringLiteral("^[a-z][a-z0-9_]{2,23}$"));
    return rule.match(name).hasMatch();
}

Accounts::Outcome Accounts::SignUp(const QString& name, const QString& password, qint64 now) const {
    if (!IsValidName(name))
        return Outcome::BadName;
    if (password.size() < kMinPasswordLength)
        return Outcome::ShortPassword;
    // Checked before hashing, so a taken name costs no Argon2 work.
    if (db_.Number(QStringLiteral("SELECT COUNT(*) FROM members WHERE name = ?"), {name}) > 0)
        return Outcome::Taken;
    const QString hash = HashPassword(password);
    if (hash.isEmpty())
        return Outcome::Failed;
    // A racing sign-up of the same name loses on the primary key.
    const QSqlQuery insert = db_.Run(
        QStringLiteral("INSERT INTO members (name, password_hash, folder_secret, created_at) "
                       "VALUES (?, ?, ?, ?)"),
        {name, hash, RandomHex(kFolderSecretBytes), now});
    // Any insert that does not run is reported as Taken; a duplicate primary key is the expected
    // cause.
    return insert.isActive() ? Outcome::Done : Outcome::Taken;
}

bool Accounts::CheckPassword(const QString& name, const QString& password) const {
    QSqlQuery query =
        db_.Run(QStringLiteral("SELECT password_hash FROM members WHERE name = ?"), {name});
    if (!query.next()) {
        // The result is discarded; the call only spends the time a real check would.
        VerifyPassword(DecoyHash(), password);
        return false;
    }
    return VerifyPassword(query.value(0).toString(), password);
}

Accounts::Outcome Accounts::ChangePassword(const QString& name, const QString& current,
                                           const QString& replacement) const {
    // The current password is checked first, so a wrong one is reported even when the replacement
    // is also too short.
    if (!CheckPassword(name, current))
        return Outcome::WrongPassword;
    if (replacement.size() < kMinPasswordLength)
        return Outcome::ShortPassword;
    const QString hash = HashPassword(replacement);
    if (hash.isEmpty())
        return Outcome::Failed;
    return db_.Run(QStringLiteral("UPDATE members SET password_hash = ? WHERE name = ?"),
                   {hash, name})
                   .isActive()
               ? Outcome::Done
               : Outcome::Failed;
}

QString Accounts::Folder(const QString& name) const {
    QSqlQuery query =
        db_.Run(QStringLiteral("SELECT folder_secret FROM members WHERE name = ?"), {name});
    return query.next() ? name + QLatin1Char('-') + query.value(0).toString() : QString();
}

QString Accounts::RenewFolder(const QString& name) const {
    db_.Run(QStringLiteral("UPDATE members SET folder_secret = ? WHERE name = ?"),
            {RandomHex(kFolderSecretBytes), name});
    return Folder(name);
}

std::optional<QString> Accounts::MemberOfFolder(const QString& folder) const {
    const qsizetype dash = folder.lastIndexOf(QLatin1Char('-'));
    // For "bob_2-x" the last dash is at 5, giving the name "bob_2"; with no dash, left(-1) returns
    // the whole string, but dash < 0 rejects it first.
    const QString name = folder.left(dash);
    if (dash < 0 || !IsValidName(name))
        return std::nullopt;
    const QString current = Folder(name);
    if (current.isEmpty() || !SameSecret(current, folder))
        return std::nullopt;
    return name;
}

} // namespace ovsite
