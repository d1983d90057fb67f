// Fetching a member's full profile into the profile viewer, and the member-number entry window.
#include "members/profileentry.h"
#include "members/profilepage.h"
#include "members/profileviewer.h"
#include "service/reply.h"
#include "service/views.h"
#include "shell/messagebox.h"
#include "shell/orvelle.h"
#include "shell/widgets.h"

#include <QLabel>

namespace {
const QString kKeyError = QStringLiteral("Key error in getProfile");
} // namespace

void Orvelle::getProfile(const QString& memberId) {
    Fields fields{{QStringLiteral("AUTH"), authKey},
                  {QStringLiteral("ACTION"), QStringLiteral("profile")},
                  {QStringLiteral("ID"), memberId}};
    const Answer answer = request(fields, kKeyError);
    if (!answer) return;
    const std::optional<QJsonObject> profile = readObject(*answer, QStringLiteral("profile"));
    if (!profile) return MessageBox::show(kKeyError);
    const std::optional<QString> redirect = profileRedirect(*profile);
    if (!redirect) return MessageBox::show(kKeyError);
    if (!redirect->isEmpty()) {
        // The new number is told, not fetched.
        statusInfo->setText(QStringLiteral("Member has a new number: ") + *redirect);
        return;
    }

    getSKEVpreview(memberId);
    previewID = memberId;
    if (tabAt(modePanel->currentIndex()) == Tab::Members) currentMember = memberId;
    setAddressee(previewID);
    sendMessage->setEnabled(true);

    // An open viewer takes the new profile where it stands, without coming to the front.
    if (!profileViewerWindow) {
        profileViewerWindow = new profileViewer(this);
        profileViewerWindow->show();
    }
    profileViewerWindow->showProfile(*profile);
}

bool Orvelle::_gotoProfile_Action() {
    memberView->setCurrentIndex(MemberSearchView);
    showAuxiliary(profileEntryWindow);
    return true;
}
