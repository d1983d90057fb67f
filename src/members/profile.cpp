// Fetching a member's full profile into the profile viewer.
#include "members/memberspart.h"
#include "members/profilepage.h"
#include "members/profileviewer.h"
#include "service/reply.h"
#include "service/requestclient.h"
#include "service/views.h"
#include "ui/messagebox.h"
#include "ui/widgets.h"

#include <QLabel>

namespace {
const QString kKeyError = QStringLiteral("Key error in getProfile");
} // namespace

void MembersPart::getProfile(const QString& memberId) {
    Fields fields{{QStringLiteral("ACTION"), QStringLiteral("profile")}, {QStringLiteral("ID"), memberId}};
    const Answer answer = m_context.client.request(fields, kKeyError);
    if (!answer) return;
    const std::optional<QJsonObject> profile = readObject(*answer, QStringLiteral("profile"));
    if (!profile) return MessageBox::show(kKeyError);
    const std::optional<QString> redirect = profileRedirect(*profile);
    if (!redirect) return MessageBox::show(kKeyError);
    if (!redirect->isEmpty()) {
        // The new number is told, not fetched.
        m_context.statusLine->setText(QStringLiteral("Member has a new number: ") + *redirect);
        return;
    }

    getSKEVpreview(memberId);
    m_previewID = memberId;
    if (m_window.currentTab() == Tab::Members) m_currentMember = memberId;
    emit addresseeChosen(m_previewID);
    emit sendAllowed(true);

    // An open viewer takes the new profile where it stands, without coming to the front.
    if (!m_profileViewerWindow) {
        m_profileViewerWindow = new profileViewer(m_context.window, m_context.client);
        m_profileViewerWindow->show();
    }
    m_profileViewerWindow->showProfile(*profile);
}
