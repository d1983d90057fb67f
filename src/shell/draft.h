#pragma once

#include <QString>
#include <optional>

// What the composer holds for a member between runs: the text and whom it answers.
struct Draft {
    QString text;
    QString addressee; // member number the Send button names; empty when it names nobody
    QString inReplyTo; // id of the message answered; empty for a new message

    bool operator==(const Draft&) const = default;
};

namespace Drafts {

// The folder of the drafts in the member's data folder (XDG data location).
QString folder();

// A member number or message id as the service gives them: decimal digits.
bool isNumber(const QString& id);

// The draft file of a member; empty for anything but a plain member number, so that no service text
// can name a path.
QString filePath(const QString& folder, const QString& memberId);

// Replaces the member's draft as a whole, owner-only, in an owner-only folder; an empty text removes
// it instead. False when nothing could be written.
bool save(const QString& folder, const QString& memberId, const Draft& draft);

// The member's draft; nothing when there is none or the file is not one.
std::optional<Draft> load(const QString& folder, const QString& memberId);

void remove(const QString& folder, const QString& memberId);

} // namespace Drafts
