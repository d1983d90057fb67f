#pragma once

// A second Unix user on this machine, for tests of what another local user (or the member, when the test
// runs as root) can do to the program. Made with useradd once; tests run as root in CI, and skip
// elsewhere.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <optional>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

struct OtherUser {
    uid_t uid;
    gid_t gid;

    // The user, made when missing; nothing when this process cannot make or become one.
    static std::optional<OtherUser> get() {
        if (::geteuid() != 0) return std::nullopt;
        static const char kName[] = "orvelle-other";
        // Tests side by side may add it at once; the loser finds /etc/passwd locked and tries again, or
        // finds the user there.
        for (int attempt = 0; attempt < 5 && !::getpwnam(kName); ++attempt) {
            QProcess add;
            add.start(QStringLiteral("useradd"),
                      {QStringLiteral("--system"), QStringLiteral("--no-create-home"),
                       QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"),
                       QString::fromLatin1(kName)});
            if (!add.waitForFinished(30000)) break;
        }
        const passwd* pw = ::getpwnam(kName);
        if (!pw) return std::nullopt;
        return OtherUser{pw->pw_uid, pw->pw_gid};
    }

    bool own(const QString& path) const {
        return ::lchown(QFile::encodeName(path).constData(), uid, gid) == 0;
    }

    // For QProcess::setChildProcessModifier: the child runs as this user. Only async-signal-safe calls.
    void become() const {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(126);
    }
};
