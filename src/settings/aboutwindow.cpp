/*
 * Builds the About window: a logo, a fixed description, a version line and an update line, each
 * placed at a fixed position. The constructor only lays out the widgets. Open fills the version
 * from the part's portable flag and, when the member is signed in, asks the service for its
 * version and turns the reply into the update line. An event filter makes a left press on the
 * update line open the download page. A context menu offers to export the settings, which saves
 * them through the part into the application folder.
 */
#include "settings/aboutwindow.h"

#include "service/endpoints.h"
#include "service/requestclient.h"
#include "settings/settingspart.h"
#include "settings/updatecheck.h"
#include "ui/closekey.h"
#include "ui/messagebox.h"
#include "ui/resources.h"
#include "ui/widgets.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

namespace {

const QString kExportSettings = QStringLiteral("Export settings");

// Makes a label centred both ways in a fixed rectangle; plain-text format means a version or reply
// string is never read as markup.
QLabel* centredLabel(QWidget* parent, const char* name, QRect r, const QString& text, int pixelSize) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(r);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    return label;
}

} // namespace

about::about(SettingsPart& part)
    : QDialog(part.context().window,
              Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
    , m_part(part) {
    setObjectName(QStringLiteral("about"));
    // The window is deleted on close, so the part's QPointer to it becomes null and code that
    // yields must check it still exists.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString());
    setModal(false);
    // Resizable; the controls keep their places.
    resize(200, 170);

    Canvas1 = new PictureCanvas(this);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setGeometry(0, 0, 200, 62);
    Canvas1->setBackdrop(Resources::picture(QStringLiteral("SKEVlogoTrans.png")));
    Canvas1->setAccessibleName(QStringLiteral("SKEV logo"));

    Label1 =
        centredLabel(this, "Label1", {10, 68, 180, 49},
                     QStringLiteral("Orvelle\nMessages, members and events\nfor the members of SKEV"), 11);
    Label1->setWordWrap(true);
    versionLabel = centredLabel(this, "versionLabel", {10, 121, 180, 12}, QString(), 10);
    updateLabel = centredLabel(this, "updateLabel", {10, 139, 180, 18}, QString(), 12);
    updateLabel->setCursor(Qt::PointingHandCursor);
    // No fixed name: a screen reader reads what the line says now, as for any label.
    updateLabel->setAccessibleDescription(QStringLiteral("Click to open the download page"));
    // The window filters the label's events itself, because a QLabel has no click signal.
    updateLabel->installEventFilter(this);

    new CloseWindowKey(this);
}

void about::Open() {
    versionLabel->setText(versionLine(m_part.portableMode()));
    if (!m_part.signedIn()) {
        updateLabel->clear();
        return;
    }
    Fields fields{{QStringLiteral("ACTION"), QStringLiteral("version")}};
    // The request yields, and the window can be closed and deleted meanwhile; this pointer becomes
    // null then, so the label is not touched.
    QPointer<about> self(this);
    // The service's "status" is not looked at: an "error" reply simply has no version.
    const Answer answer = m_part.context().client.request(fields, QString(), ReplyUse::AnyStatus);
    // updateLine returns an empty string when there is no version value, so a failed or error
    // reply leaves the line blank.
    if (self) updateLabel->setText(updateLine(*answer));
}

bool about::updateLabel_MouseDown() {
    QDesktopServices::openUrl(Endpoints::webUrl(QStringLiteral("/apps/mac")));
    // Returning false does not consume the press.
    return false;
}

bool about::ConstructContextualMenu(QMenu* base) {
    base->addAction(kExportSettings)->setObjectName(kExportSettings);
    return true;
}

bool about::ContextualMenuAction(QAction* item) {
    // Matches by text, so only the action that ConstructContextualMenu added is handled; a null or
    // other action is left to the caller.
    if (!item || item->text() != kExportSettings) return false;
    MessageBox::show(QStringLiteral("Saving settings to application directory"));
    m_part.savePreferences(true);
    return true;
}

void about::contextMenuEvent(QContextMenuEvent* event) {
    // Without a parent: closing the window while the menu is up must not take the menu with it.
    QMenu menu;
    menu.setObjectName(QStringLiteral("aboutMenu"));
    ConstructContextualMenu(&menu);
    QPointer<about> self(this);
    QAction* chosen = menu.exec(event->globalPos());
    // chosen is null when the menu is dismissed, and self is null when the window was deleted
    // while exec ran its own loop.
    if (self && chosen) ContextualMenuAction(chosen);
}

bool about::eventFilter(QObject* watched, QEvent* event) {
    // The secondary button brings the window's contextual menu instead.
    if (watched == updateLabel && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        updateLabel_MouseDown();
    // The base filter decides the return value, so presses still reach the label.
    return QDialog::eventFilter(watched, event);
}
