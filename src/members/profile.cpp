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
    Fields fields{{QStringLiteral("ACTION"), QStringLiteral("profile")}, {QStringLiteral("ID"), memberId}};
    const Answer answer = request(fields, kKeyError);
    if (!answer) return;
    const std::optional<QJsonObject> profile = readObject(*answer, QStringLiteral("profile"));
    if (!profile) return MessageBox::show(kKeyError);
    const std::optional<QString> redirect = profileRedirect(*profile);
    if (!redirect) return MessageBox::show(kKeyError);
    if (!redirect->isEmpty()) {
        // The new number is told, not fetched.
        m_statusInfo->setText(QStringLiteral("Member has a new number: ") + *redirect);
        return;
    }

    getSKEVpreview(memberId);
    m_previewID = memberId;
    if (tabAt(m_modePanel->currentIndex()) == Tab::Members) m_currentMember = memberId;
    setAddressee(m_previewID);
    sendMessage()->setEnabled(true);

    // An open viewer takes the new profile where it stands, without coming to the front.
    if (!m_profileViewerWindow) {
        m_profileViewerWindow = new profileViewer(this);
        m_profileViewerWindow->show();
    }
    m_profileViewerWindow->showProfile(*profile);
}

bool Orvelle::_gotoProfile_Action() {
    m_memberView->setCurrentIndex(MemberSearchView);
    showAuxiliary(m_profileEntryWindow);
    return true;
}
