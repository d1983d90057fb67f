// Commands on whole mailboxes: purging, filing read messages, the history with one member.
#include "messages/draftkeeper.h"
#include "service/reply.h"
#include "shell/messagebox.h"
#include "shell/orvelle.h"

#include <QLabel>

namespace {

constexpr int kInboxView = 0;
constexpr int kSentView = 1;
constexpr int kHistoryView = 4;
constexpr int kSearchView = 5;

// Sends one request of a command; false when the command must stop here.
bool sendStep(Orvelle& window, Fields& fields, const QString& keyErrorText)
{
    return window.takeReply(window.callSKEVapi(fields), keyErrorText) == StatusCheck::Ok;
}

void purge(Orvelle& window, const QString& action, int view, const QString& keyErrorText)
{
    Fields fields{{QStringLiteral("AUTH"), window.authKey}, {QStringLiteral("ACTION"), action}};
    if (!sendStep(window, fields, keyErrorText))
        return;
    // The view is read after the wait: only the list the member sees now is reloaded.
    if (window.msgView->currentIndex() == view)
        window.mailboxFetch();
    // After the reload, whose request clears the status line.
    window.statusInfo->setText(QStringLiteral("Mailbox purged"));
}

// Reloads the view shown. History and search results have no folder id: a folder listing would go out
// without one, so the history is listed again and search results are left as they are.
void reloadShownView(Orvelle& window)
{
    const int view = window.msgView->currentIndex();
    if (view == kSearchView)
        return;
    if (view == kHistoryView) {
        if (!window.previewID.isEmpty())
            window.historyFetch(window.previewID);
        return;
    }
    if (view > kSearchView && window.msgView->currentData().toString().isEmpty())
        return;
    window.mailboxFetch();
}

} // namespace

bool Orvelle::_purgeIn_Action()
{
    purge(*this, QStringLiteral("purgein"), kInboxView, QStringLiteral("Key error in purgeIn"));
    return true;
}

bool Orvelle::_purgeSent_Action()
{
    purge(*this, QStringLiteral("purgeout"), kSentView, QStringLiteral("Key error in purgeOut"));
    return true;
}

bool Orvelle::_quitPurge_Action()
{
    if (SKEVconnected) {
        Fields fields{{QStringLiteral("AUTH"), authKey}, {QStringLiteral("ACTION"), QStringLiteral("purgein")}};
        callSKEVapi(fields);
        fields.insert(QStringLiteral("ACTION"), QStringLiteral("purgeout"));
        callSKEVapi(fields);
        // Asked again: a sign-out during the waits would otherwise turn this call into a sign-in.
        if (SKEVconnected)
            SKEVconnected = SKEVlogin();
    }
    draftKeeper()->discard();
    cleanupImages();
    quitProgram();
    return true;
}

bool Orvelle::_saveReadMessages_Action()
{
    const QString keyError = QStringLiteral("Key error in saveReadMessages");
    Fields fields{{QStringLiteral("AUTH"), authKey}, {QStringLiteral("ACTION"), QStringLiteral("FILEIN")}};
    if (!sendStep(*this, fields, keyError))
        return true;
    fields.insert(QStringLiteral("ACTION"), QStringLiteral("FILEOUT"));
    if (!sendStep(*this, fields, keyError))
        return true;
    reloadShownView(*this);
    return true;
}

bool Orvelle::_getHistory_Action()
{
    const bool messagesInFront = modePanel->currentIndex() == 0;
    if (!messagesInFront)
        previewID = currentMember;
    // Chosen while already shown, the entry raises no change; the history is listed anew all the same,
    // for the member now in view.
    if (msgView->currentIndex() == kHistoryView)
        msgView_Change();
    else
        msgView->setCurrentIndex(kHistoryView);
    if (!messagesInFront)
        modePanel->setCurrentIndex(0);
    return true;
}
