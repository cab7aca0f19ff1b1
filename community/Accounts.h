#pragma once

// Members: sign-up, password checks and changes (Argon2id), and the upload folder, which names
// the member and carries a secret: the program's uploads carry no cookie, so the folder is the
// uploader's proof. Renewing it invalidates the old one.

#include <QString>

#include <optional>

namespace ovsite {

class Database;

class Accounts {
public:
    enum class Outcome { Done, BadName, ShortPassword, Taken, WrongPassword, Failed };

    static constexpr int kMinPasswordLength = 10;

    explicit Accounts(const Database& db) : db_(db) {}

    // Names are 3 to 24 characters: a lower-case letter, then lower-case letters, digits or _.
    static bool IsValidName(const QString& name);

    Outcome SignUp(const QString& name, const QString& password, qint64 now) const;
    // False for an unknown member too, after as long a check.
    bool CheckPassword(const QString& name, const QString& password) const;
    Outcome ChangePassword(const QString& name, const QString& current,
                           const QString& replacement) const;

    // "name-secret"; empty for an unknown member.
    QString Folder(const QString& name) const;
    // A new secret; the old folder no longer uploads. Returns the new folder.
    QString RenewFolder(const QString& name) const;
    // The member whose current folder this is.
    std::optional<QString> MemberOfFolder(const QString& folder) const;

private:
    const Database& db_;
};

} // namespace ovsite
