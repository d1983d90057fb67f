// The menu bar and the small commands that need no other window.
#include "service/views.h"
#include "shell/draftkeeper.h"
#include "shell/orvelle.h"
#include "ui/messagebox.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// One menu entry: name becomes the object name that menuItem and the handler tables look items up
// by; a caption of "-" makes a separator, a null shortcut leaves the item without one, and the
// role lets the platform move the item.
struct ItemDef {
    const char* name;
    const char* caption;
    const char* shortcut; // Cmd is the platform's menu modifier: Ctrl here
    QAction::MenuRole role = QAction::NoRole;
};

// Both the menu and its menu action carry the menu's name, so menu() finds it by that name and
// menuItem() finds its entry in the bar.
QMenu* addMenu(QMenuBar* bar, const char* name, const char* caption, std::initializer_list<ItemDef> items) {
    QMenu* menu = bar->addMenu(QString::fromUtf8(caption));
    menu->setObjectName(QLatin1String(name));
    menu->menuAction()->setObjectName(QLatin1String(name));
    for (const ItemDef& def : items) {
        QAction* action = nullptr;
        if (qstrcmp(def.caption, "-") == 0) {
            action = menu->addSeparator();
        } else {
            action = menu->addAction(QString::fromUtf8(def.caption));
            if (def.shortcut) {
                QString keys = QString::fromLatin1(def.shortcut);
                // Only the "Cmd+" text changes: "Cmd+Shift+Q" becomes "Ctrl+Shift+Q", which
                // QKeySequence then parses.
                keys.replace(QLatin1String("Cmd+"), QLatin1String("Ctrl+"));
                action->setShortcut(QKeySequence(keys));
            }
            action->setMenuRole(def.role);
        }
        // Separators are named too, so every entry of the list is found by its name.
        action->setObjectName(QLatin1String(def.name));
    }
    return menu;
}

} // namespace

void Orvelle::buildMenuBar() {
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("MainMenu"));
    setMenuBar(m_menuBar);
    // A doubled ampersand in a caption shows one "&"; a single one marks the mnemonic letter, as
    // in "&Quit".
    addMenu(m_menuBar, "FileMenu", "&File",
            {{"FileUpload", "Upload photos", nullptr},
             {"prefsMenu", "Settings", "Cmd+,", QAction::PreferencesRole},
             {"login", "Sign in/out", "Cmd+G"},
             {"gotoInbox", "Go to inbox", "Cmd+I"},
             {"getHistory", "Get history", "Cmd+H"},
             {"saveReadMessages", "Save read messages", "Cmd+S"},
             {"getFolders", "Get folders", "Cmd+R"},
             {"purgeIn", "Purge inbox", "Cmd+K"},
             {"purgeSent", "Purge sent", "Cmd+L"},
             {"quitPurge", "Purge all && quit", "Cmd+Shift+Q"},
             {"FileQuit", "&Quit", "Cmd+Q", QAction::QuitRole},
             {"aboutMenu", "About Orvelle", nullptr, QAction::AboutRole}});
    addMenu(m_menuBar, "EditMenu", "&Edit",
            {{"EditUndo", "&Undo", "Cmd+Z"},
             {"UntitledMenu1", "-", nullptr},
             {"EditCut", "Cu&t", "Cmd+X"},
             {"EditCopy", "&Copy", "Cmd+C"},
             {"EditPaste", "&Paste", "Cmd+V"},
             {"EditClear", "&Delete", nullptr},
             {"UntitledMenu0", "-", nullptr},
             {"EditSelectAll", "Select &All", "Cmd+A"}});
    addMenu(m_menuBar, "membersMenu", "Members",
            {{"membersOnline", "Who's online", "Cmd+O"},
             {"myVisitors", "My visitors", "Cmd+Y"},
             {"gotoProfile", "Go to profile", "Cmd+U"},
             {"findMembers", "Find members", "Cmd+F"},
             {"msgSearch", "Find messages", "Cmd+Shift+F"}});
    addMenu(m_menuBar, "usersMenu", "Users", {{"autoConnect", "Auto connect", nullptr}});
    // Made checkable once it exists; its check follows the preference, set by its handler at each
    // toggle.
    autoConnect()->setCheckable(true);
}

// Null before the menu bar is built, or when no action has the name; findChild searches the menus
// too.
QAction* Orvelle::menuItem(const QString& itemName) const {
    return m_menuBar ? m_menuBar->findChild<QAction*>(itemName) : nullptr;
}

// The shortcut in the platform's own wording, or an empty string when the item or its shortcut is
// missing.
QString Orvelle::keyName(const QString& itemName) const {
    const QAction* item = menuItem(itemName);
    return item ? item->shortcut().toString(QKeySequence::NativeText) : QString();
}

QMenu* Orvelle::menu(const QString& itemName) const {
    return m_menuBar ? m_menuBar->findChild<QMenu*>(itemName) : nullptr;
}

void Orvelle::appendUserNameItem(const QString& name) {
    QString caption = name;
    caption.replace(QLatin1Char('&'), QLatin1String("&&")); // a name is shown as it is, not as a mnemonic
    QAction* item = usersMenu()->addAction(caption);
    // It only shows who is signed in: choosing it does nothing.
    item->setObjectName(QStringLiteral("Untitled"));
}

// Sends an Edit menu command to the focused widget; nothing happens when no widget has the focus.
void Orvelle::editCommand(const char* slot) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return;
    // Delete has no common slot: a line edit deletes with del(), editable text edits remove their
    // selection, and other controls ignore it.
    if (qstrcmp(slot, "delete") == 0) {
        if (auto* line = qobject_cast<QLineEdit*>(focus))
            line->del();
        else if (auto* text = qobject_cast<QTextEdit*>(focus); text && !text->isReadOnly())
            text->textCursor().removeSelectedText();
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus); plain && !plain->isReadOnly())
            plain->textCursor().removeSelectedText();
        return;
    }
    // A control without the command (a button, a tab bar) lets it pass.
    if (focus->metaObject()->indexOfMethod(QByteArray(slot) + "()") >= 0)
        QMetaObject::invokeMethod(focus, slot);
}

// Each handler is called through a copy of its member pointer; the bool it returns is not looked
// at here.
void Orvelle::addMenuHandlers() {
    const struct {
        const char* item;
        bool (Orvelle::*handler)();
    } handlers[] = {
        {"prefsMenu", &Orvelle::_prefsMenu_Action},
        {"login", &Orvelle::_login_Action},
        {"aboutMenu", &Orvelle::_aboutMenu_Action},
        {"gotoProfile", &Orvelle::_gotoProfile_Action},
        {"purgeIn", &Orvelle::_purgeIn_Action},
        {"purgeSent", &Orvelle::_purgeSent_Action},
        {"membersOnline", &Orvelle::_membersOnline_Action},
        {"myVisitors", &Orvelle::_myVisitors_Action},
        {"gotoInbox", &Orvelle::_gotoInbox_Action},
        {"getHistory", &Orvelle::_getHistory_Action},
        {"findMembers", &Orvelle::_findMembers_Action},
        {"quitPurge", &Orvelle::_quitPurge_Action},
        {"FileQuit", &Orvelle::_FileQuit_Action},
        {"autoConnect", &Orvelle::_autoConnect_Action},
        {"FileUpload", &Orvelle::_FileUpload_Action},
        {"getFolders", &Orvelle::_getFolders_Action},
        {"saveReadMessages", &Orvelle::_saveReadMessages_Action},
        {"msgSearch", &Orvelle::_msgSearch_Action},
    };
    for (const auto& h : handlers) {
        auto handler = h.handler;
        connect(menuItem(QLatin1String(h.item)), &QAction::triggered, this,
                [this, handler] { (this->*handler)(); });
    }
    // Edit items call no handler of their own: they pass the slot name on to the focused widget
    // through editCommand.
    const struct {
        const char* item;
        const char* slot;
    } edits[] = {{"EditUndo", "undo"},   {"EditCut", "cut"},      {"EditCopy", "copy"},
                 {"EditPaste", "paste"}, {"EditClear", "delete"}, {"EditSelectAll", "selectAll"}};
    for (const auto& e : edits) {
        const char* slot = e.slot;
        connect(menuItem(QLatin1String(e.item)), &QAction::triggered, this,
                [this, slot] { editCommand(slot); });
    }
}

bool Orvelle::_login_Action() {
    // An auth code of any length but 8 only brings up the hint to Settings; no sign-in is tried.
    if (authCode().size() != 8) {
        MessageBox::show(
            QStringLiteral("You must enter a valid auth code. Click Settings to authorise Orvelle"));
        return true;
    }
    SKEVlogin();
    return true;
}

bool Orvelle::_FileQuit_Action() {
    // Before the sign-out empties the mailbox, and with it the addressee the draft answers.
    draftKeeper()->saveNow();
    // Signed out only when connected, then the images are removed before the program quits.
    if (m_SKEVconnected) signOut();
    cleanupImages();
    quitProgram();
    return false;
}

bool Orvelle::_quitPurge_Action() {
    // Whatever the service answers, the program quits.
    m_mailbox->purgeBeforeQuit();
    // Asked again: the member may have signed out during the waits.
    if (m_SKEVconnected) signOut();
    // Discarded rather than saved, so neither a pending timer nor the end signals' save writes the
    // draft again in this run.
    draftKeeper()->discard();
    cleanupImages();
    quitProgram();
    return true;
}

bool Orvelle::_autoConnect_Action() {
    // Flips the stored preference, mirrors it in the check mark, and saves the preferences at once
    // with the current portable-mode setting.
    setConnectAtStart(!connectAtStart());
    autoConnect()->setChecked(connectAtStart());
    savePreferences(portableMode());
    return true;
}
