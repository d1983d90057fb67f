/*
 * Settles, for the whole application, which menu shortcuts a key press reaches and which keys the
 * focused control keeps. A filter copies the keyed actions onto each non-modal window or dialog
 * when it is shown, so their shortcuts work there too. On a shortcut override, an editable field
 * keeps the menu keys it edits with and the destructive commands' keys; any other control in a
 * window carrying the keys gives the menu keys up. A second filter shows tool tips holding
 * carriage returns with line breaks.
 */
#include "shell/menukeys.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolTip>
#include <QWidget>

// Edit commands are left out of the menu-first keys, so Copy or Paste stay with whichever control
// has the focus; the field keys are derived from the remaining menu keys.
MenuKeys::MenuKeys(QWidget* mainWindow, QList<QAction*> keyed, QList<QAction*> editCommands,
                   QList<QAction*> destructive)
    : QObject(mainWindow)
    , m_main(mainWindow)
    , m_keyed(std::move(keyed)) {
    for (QAction* action : m_keyed) {
        if (!editCommands.contains(action)) m_menuFirst.append(action->shortcut());
    }
    m_fieldKeys = editingKeys(m_menuFirst);
    // A destructive command's key never fires from inside a field, whether or not the field uses
    // it for editing; actions without a shortcut add nothing.
    for (const QAction* action : destructive)
        if (!action->shortcut().isEmpty()) m_fieldKeys.append(action->shortcut());
    // Installed on the application, so it sees the show and key events of every widget, dialogs
    // included; the filter is owned by the main window.
    qApp->installEventFilter(this);
}

// Keeps the menu keys that some editing binding also uses, each once, in menu order: with Ctrl+K
// among the menu keys, the result holds Ctrl+K, since it is added as a line-editing key below.
QList<QKeySequence> MenuKeys::editingKeys(const QList<QKeySequence>& menuKeys) {
    using K = QKeySequence;
    static const K::StandardKey kEditing[] = {K::Delete,
                                              K::Cut,
                                              K::Copy,
                                              K::Paste,
                                              K::Undo,
                                              K::Redo,
                                              K::SelectAll,
                                              K::Deselect,
                                              K::Backspace,
                                              K::MoveToNextChar,
                                              K::MoveToPreviousChar,
                                              K::MoveToNextWord,
                                              K::MoveToPreviousWord,
                                              K::MoveToNextLine,
                                              K::MoveToPreviousLine,
                                              K::MoveToNextPage,
                                              K::MoveToPreviousPage,
                                              K::MoveToStartOfLine,
                                              K::MoveToEndOfLine,
                                              K::MoveToStartOfBlock,
                                              K::MoveToEndOfBlock,
                                              K::MoveToStartOfDocument,
                                              K::MoveToEndOfDocument,
                                              K::SelectNextChar,
                                              K::SelectPreviousChar,
                                              K::SelectNextWord,
                                              K::SelectPreviousWord,
                                              K::SelectNextLine,
                                              K::SelectPreviousLine,
                                              K::SelectNextPage,
                                              K::SelectPreviousPage,
                                              K::SelectStartOfLine,
                                              K::SelectEndOfLine,
                                              K::SelectStartOfBlock,
                                              K::SelectEndOfBlock,
                                              K::SelectStartOfDocument,
                                              K::SelectEndOfDocument,
                                              K::DeleteStartOfWord,
                                              K::DeleteEndOfWord,
                                              K::DeleteEndOfLine,
                                              K::DeleteCompleteLine,
                                              K::InsertParagraphSeparator,
                                              K::InsertLineSeparator};
    // Text fields on Linux delete to the end of the line and the whole line with these, whatever the
    // desktop's key scheme tells Qt.
    QList<K> editing{K(Qt::CTRL | Qt::Key_K), K(Qt::CTRL | Qt::Key_U)};
    for (K::StandardKey key : kEditing)
        editing += K::keyBindings(key);
    QList<K> taken;
    for (const K& key : menuKeys)
        if (editing.contains(key) && !taken.contains(key)) taken.append(key);
    return taken;
}

// Only editable fields count: a read-only one has no editing for the menu keys to collide with.
bool MenuKeys::isTextField(const QWidget* widget) {
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget)) return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return !plain->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget)) return !spin->isReadOnly();
    return false;
}

// The first keyed action stands for all of them, as they are added to a window together on its
// show.
bool MenuKeys::carriesKeys(const QWidget* window) const {
    return window == m_main || (!m_keyed.isEmpty() && window->actions().contains(m_keyed.first()));
}

bool MenuKeys::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show && widget->isWindow() && widget != m_main) {
        const Qt::WindowType type = widget->windowType();
        // Modal dialogs and tool or popup windows get no menu keys.
        if ((type == Qt::Window || type == Qt::Dialog) && !widget->isModal()) widget->addActions(m_keyed);
    } else if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is dropped so a key on the number pad matches the same shortcut as on
        // the main keys.
        const QKeySequence pressed(
            QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
        if (isTextField(widget)) {
            // Accepted: the key goes to the field as typed, and no shortcut sees it. Other keys are the
            // field's to claim, or the menu's.
            if (m_fieldKeys.contains(pressed)) {
                event->accept();
                return true;
            }
            return false;
        }
        // Not accepted, so no control claims the key; it goes on to the shortcut.
        if (m_menuFirst.contains(pressed) && carriesKeys(widget->window())) return true;
    }
    return false;
}

// Tags without a carriage return are left to Qt; the others get a line feed for each CR LF pair or
// lone CR, and are shown as converted rich text at the event's position, for the widget's own
// duration.
bool HelpTagLines::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    QString tag = widget->toolTip();
    if (!tag.contains(u'\r')) return false;
    // Pairs first, so CR LF becomes one line break rather than two.
    tag.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    tag.replace(u'\r', u'\n');
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(),
                       Qt::convertFromPlainText(tag, Qt::WhiteSpaceNormal), widget, QRect(),
                       widget->toolTipDuration());
    return true;
}
