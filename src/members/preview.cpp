// The short preview of a member: one line on the Messages tab and the preview picture.
#include "members/memberspart.h"
#include "members/previewtext.h"
#include "members/profileviewer.h"
#include "service/endpoints.h"
#include "service/http.h"
#include "service/reply.h"
#include "service/requestclient.h"
#include "service/tempfolder.h"
#include "service/timefmt.h"
#include "service/views.h"
#include "ui/messagebox.h"
#include "ui/widgets.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

namespace {

QString temporaryFile(const char* name) {
    return TempFolder::filePath(QLatin1String(name));
}

void keyError() {
    MessageBox::show(QStringLiteral("Key error in getSKEVpreview"));
}

} // namespace

void MembersPart::getSKEVpreview(const QString& memberId) {
    Fields fields{{QStringLiteral("ACTION"), QStringLiteral("preview")}, {QStringLiteral("ID"), memberId}};
    const Answer answer = m_context.client.request(fields, QStringLiteral("Key error in getSKEVpreview"));
    if (!answer) return;
    const std::optional<QJsonObject> preview = readObject(*answer, QStringLiteral("preview"));
    if (!preview) return keyError();
    const std::optional<PreviewLineParts> parts = readPreviewLine(*preview);
    if (!parts) return keyError();
    const QString lastLogon =
        parts->online ? QString()
                      : DateText()(UTCtoDate(parts->lastLogon, m_context.client.session().timeOffset));
    if (m_window.currentTab() == Tab::Messages)
        m_controls.previewInfo->setText(previewLine(*parts, lastLogon));

    // Both parts stay one path segment each, whatever the service or a member put in them.
    const std::optional<QUrl> picture =
        previewPictureUrl(Endpoints::apiBase(), m_context.client.session().key, memberId);
    if (!picture) return;
    const QString file = temporaryFile("preview.jpg");
    if (file.isEmpty() || !Http::download(*picture, file, QByteArray())) return;

    // The tab shown now, after the waits, decides where the picture goes.
    PictureCanvas* canvas =
        m_window.currentTab() == Tab::Messages ? m_controls.thumbnail : m_controls.previewPic;
    // Not through QPixmap's file cache, which would take a picture of the same size written within the
    // same second for the one before.
    canvas->setBackdrop(QPixmap::fromImage(
        QImage::fromData(readRegularFile(file, Http::kMaxPictureBytes).value_or(QByteArray()))));
    const std::optional<QString> tagtext = readText(*preview, QStringLiteral("tagtext"));
    if (!tagtext) return keyError();
    setHelpTag(canvas, previewHelpTag(*tagtext));
}

void MembersPart::cleanupImages() {
    removeRegularFile(temporaryFile("preview.jpg"));
    removeRegularFile(temporaryFile("profile.jpg"));
    // The main window is never destroyed, so the viewer's page file would outlive the program.
    if (m_profileViewerWindow) m_profileViewerWindow->removePageFile();
}

void MembersPart::previewPic_DoubleClick() {
    getProfile(m_currentMember);
}
