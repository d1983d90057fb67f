/*
 * Builds one small single-text window from a Layout and runs its request. The constructor sets
 * flags, names and a fixed size, places the prompt, field and default button at the layout's
 * rectangles, then attaches the Ctrl+W closer. runRequest hands the typed text to the request and
 * closes the window only if it still exists afterwards.
 */
#include "ui/entrywindow.h"

#include "ui/closekey.h"
#include "ui/widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

EntryWindow::EntryWindow(QWidget* main, const Layout& layout, std::function<void(const QString&)> request)
    // Owned by the main window, so it can never outlive the window its request fills.
    : QDialog(main,
              Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
    , m_request(std::move(request)) {
    setObjectName(QLatin1String(layout.objectName));
    // Closing deletes the window, which is why runRequest must check that it is still there.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromUtf8(layout.title));
    setFixedSize(200, 100);
    setModal(false);
    if (layout.whiteBackground) setWhiteBackground(this);

    Label1 = new QLabel(QString::fromUtf8(layout.prompt), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(layout.promptGeometry);
    Label1->setAlignment(Qt::AlignCenter);

    m_field = new QLineEdit(this);
    m_field->setObjectName(QLatin1String(layout.fieldName));
    m_field->setGeometry(layout.fieldGeometry);
    m_field->setAccessibleName(QString::fromUtf8(layout.fieldAccessibleName));
    Label1->setBuddy(m_field);

    m_button = new QPushButton(QString::fromUtf8(layout.buttonCaption), this);
    m_button->setObjectName(QLatin1String(layout.buttonName));
    m_button->setGeometry(layout.buttonGeometry);
    // As the default button it is pressed by Enter in the field.
    m_button->setDefault(true);
    m_button->setAutoDefault(true);

    // Made last, because the filter goes only on controls that already exist; a control added
    // after this would take Ctrl+W unseen.
    new CloseWindowKey(this);
}

void EntryWindow::runRequest() {
    // Turns null once the window is deleted, which a close does here under WA_DeleteOnClose.
    QPointer<EntryWindow> self(this);
    m_request(m_field->text());
    // The request yields while it waits; the member may have closed this window meanwhile.
    if (self) close();
}
