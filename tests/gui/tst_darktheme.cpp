// Readable under a dark theme: with a dark palette, every label, text field, text area and list of every
// window shows its text at a contrast of at least 4.5:1 (WCAG AA) against what is really drawn behind it.
#include "windowtest.h"

#include "members/profileviewer.h"
#include "shell/orvelle.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QStyleFactory>
#include <QTest>
#include <QTextEdit>

namespace {

// Relative luminance as WCAG defines it, from the linearised sRGB channels. The weights sum to 1,
// so white is 1 and black is 0. Example: for 0x2d grey each channel is 45/255 ≈ 0.176, which
// linearises to about 0.026, and that is the luminance.
double luminance(const QColor& c) {
    const auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The ratio runs from 1:1 for equal colours to 21:1 for white on black, since (1+0.05)/(0+0.05) =
// 21. The lighter colour always goes on top. Example: white text on 0x2d grey gives 1.05/0.076 ≈
// 13.8.
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour most of the widget's area is drawn in, as the window paints it.
QColor drawnBackground(QWidget* widget) {
    // grab renders the widget as it would be painted, so colours from the style or a stylesheet
    // are included.
    const QImage image = widget->grab().toImage();
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    // For an empty grab no pixel is counted, and opaque black comes back.
    QRgb most = 0;
    int best = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > best) best = it.value(), most = it.key();
    return QColor(most);
}

// Adwaita-dark's colours, as a desktop's dark theme hands them to the program.
QPalette darkPalette() {
    // Only these roles are set, and only text colours get a disabled variant; every other role
    // keeps the QPalette default.
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xec));
    p.setColor(QPalette::Base, QColor(0x2d, 0x2d, 0x2d));
    p.setColor(QPalette::AlternateBase, QColor(0x3a, 0x3a, 0x3a));
    p.setColor(QPalette::Text, QColor(0xff, 0xff, 0xff));
    p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    p.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xec));
    p.setColor(QPalette::Highlight, QColor(0x15, 0x53, 0x9e));
    p.setColor(QPalette::HighlightedText, QColor(0xff, 0xff, 0xff));
    p.setColor(QPalette::ToolTipBase, QColor(0x1e, 0x1e, 0x1e));
    p.setColor(QPalette::ToolTipText, QColor(0xff, 0xff, 0xff));
    p.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0x98));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x91, 0x91, 0x90));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x91, 0x91, 0x90));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x91, 0x91, 0x90));
    return p;
}

} // namespace

class TestDarkTheme : public WindowTest {
    Q_OBJECT
    // Every label, text control and list in the window, each with the colour its text is drawn in.
    void checkWindow(QWidget* window) {
        // The grabs need the window to be exposed first.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        int checked = 0;
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            QColor text;
            QWidget* area = widget;
            if (auto* label = qobject_cast<QLabel*>(widget)) {
                if (!label->pixmap().isNull()) continue; // a picture canvas
                // foregroundRole respects a label whose text role has been changed.
                text = label->palette().color(QPalette::Active, label->foregroundRole());
            } else if (qobject_cast<QLineEdit*>(widget)) {
                text = widget->palette().color(QPalette::Active, QPalette::Text);
            } else if (auto* view = qobject_cast<QAbstractScrollArea*>(widget);
                       view &&
                       (qobject_cast<QTextEdit*>(widget) || qobject_cast<QAbstractItemView*>(widget))) {
                // Text areas and lists draw their text on the viewport, so both the colour and the
                // grabbed area are taken from the viewport.
                text = view->viewport()->palette().color(QPalette::Active, QPalette::Text);
                area = view->viewport();
            } else {
                continue;
            }
            // Shown on its own page, as the member sees it.
            for (QWidget* up = area; up && up != window; up = up->parentWidget())
                if (auto* tabs = qobject_cast<QTabWidget*>(
                        up->parentWidget() ? up->parentWidget()->parentWidget() : nullptr))
                    if (tabs->indexOf(up) >= 0) tabs->setCurrentWidget(up);
            // Measured after each tab page on the way up has been made current. A QTabWidget keeps
            // its pages in an internal stack, so a page is found as a child of a child of the tab
            // widget.
            const QColor behind = drawnBackground(area);
            const double ratio = contrast(text, behind);
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 in %2: %3 on %4 is %5:1")
                                                  .arg(widget->objectName(), window->objectName(),
                                                       text.name(), behind.name())
                                                  .arg(ratio, 0, 'f', 2)));
            ++checked;
        }
        // A window in which nothing was checked fails, so a wrong window or a walk that matched
        // nothing cannot pass.
        QVERIFY(checked > 0);
    }

private slots:
    void initTestCase() {
        // Fusion draws with the application palette, so the dark palette reaches every widget in
        // the same way whatever the desktop style is. This is set once, before any window exists.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(darkPalette());
    }

    void everyWindowReadable_data();
    void everyWindowReadable();
};

void TestDarkTheme::everyWindowReadable_data() {
    QTest::addColumn<QString>("command"); // the menu item that opens the window; empty: the main window
    QTest::newRow("main window") << "";
    QTest::newRow("Settings") << "prefsMenu";
    QTest::newRow("About") << "aboutMenu";
    QTest::newRow("profile number entry") << "gotoProfile";
    QTest::newRow("member search entry") << "findMembers";
    QTest::newRow("message search entry") << "msgSearch";
    QTest::newRow("photo upload") << "FileUpload";
    QTest::newRow("profile viewer") << "profileViewer";
}

void TestDarkTheme::everyWindowReadable() {
    QFETCH(QString, command);
    QWidget* window = w();
    if (command == QLatin1String("profileViewer")) {
        // The profile viewer has no menu item in this table, so it is built directly over the main
        // window's client.
        window = new profileViewer(w(), w()->client());
        window->show();
    } else if (!command.isEmpty()) {
        // The command's window is the visible top-level that did not exist before the trigger. If
        // several appear, the last one listed wins.
        const QWidgetList before = QApplication::topLevelWidgets();
        w()->menuItem(command)->trigger();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (!before.contains(top) && top->isVisible()) window = top;
        // Fails when the command opened no new visible window.
        QVERIFY(window != w());
    }
    checkWindow(window);
}

ORVELLE_WINDOW_TEST_MAIN(TestDarkTheme)
#include "tst_darktheme.moc"
