// Commands on whole mailboxes: purging, filing read messages, the history with one member.
#include "service/reply.h"
#include "service/views.h"
#include "shell/draftkeeper.h"
#include "shell/messagebox.h"
#include "shell/orvelle.h"

#include <QLabel>

namespace {

void purge(Orvelle& window, const QString& action, int view, const QString& keyErrorText) {
    Fields fields{{QStringLiteral("ACTION"), action}};
    if (!window.request(fields, keyErrorText)) return;
    // The view is read after the wait: only the list the member sees now is reloaded.
    if (window.msgView()->currentIndex() == view) window.mailboxFetch();
    // After the reload, whose request clears the status line.
    window.statusInfo()->setText(QStringLiteral("Mailbox purged"));
}

// Reloads the view shown. History and search results have no folder id: a folder listing would go out
// without one, so the history is listed again and search results are left as they are.
void reloadShownView(Orvelle& window) {
    const int view = window.msgView()->currentIndex();
    if (view == SearchView) return;
    if (view == HistoryView) {
        if (!window.previewID().isEmpty()) window.historyFetch(window.previewID());
        return;
    }
    if (view >= FirstFolderView && window.msgView()->currentData().toString().isEmpty()) return;
    window.mailboxFetch();
}

} // namespace

bool Orvelle::_purgeIn_Action() {
    purge(*this, QStringLiteral("purgein"), InboxView, QStringLiteral("Key error in purgeIn"));
    return true;
}

bool Orvelle::_purgeSent_Action() {
    purge(*this, QStringLiteral("purgeout"), SentView, QStringLiteral("Key error in purgeOut"));
    return true;
}

bool Orvelle::_quitPurge_Action() {
    if (m_SKEVconnected) {
        // Whatever the service answers, the program quits.
        Fields fields{{QStringLiteral("ACTION"), QStringLiteral("purgein")}};
        request(fields, QString(), ReplyUse::AnyStatus);
        fields.insert(QStringLiteral("ACTION"), QStringLiteral("purgeout"));
        request(fields, QString(), ReplyUse::AnyStatus);
        // Asked again: the member may have signed out during the waits.
        if (m_SKEVconnected) signOut();
    }
    draftKeeper()->discard();
    cleanupImages();
    quitProgram();
    return true;
}

bool Orvelle::_saveReadMessages_Action() {
    const QString keyError = QStringLiteral("Key error in saveReadMessages");
    Fields fields{{QStringLiteral("ACTION"), QStringLiteral("FILEIN")}};
    if (!request(fields, keyError)) return true;
    fields.insert(QStringLiteral("ACTION"), QStringLiteral("FILEOUT"));
    if (!request(fields, keyError)) return true;
    reloadShownView(*this);
    return true;
}

bool Orvelle::_getHistory_Action() {
    const bool messagesInFront = tabAt(m_modePanel->currentIndex()) == Tab::Messages;
    if (!messagesInFront) setPreviewID(currentMember());
    // Chosen while already shown, the entry raises no change; the history is listed anew all the same,
    // for the member now in view.
    if (m_msgView->currentIndex() == HistoryView)
        msgView_Change();
    else
        m_msgView->setCurrentIndex(HistoryView);
    if (!messagesInFront) m_modePanel->setCurrentIndex(tabIndex(Tab::Messages));
    return true;
}
