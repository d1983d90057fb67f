/*
 * Builds the table of test cases that each carry an outside value into the window by a different
 * route and then cause a "preview" request. Each entry holds a description, the action name, a
 * setup step, a reply function and a trigger step. The setup and trigger both receive the test's
 * value and the WindowFixture. Every entry uses the same canned preview reply, so cases differ
 * only in where the value enters: the sign-in reply or an inbox message's sender.
 */
#include "downloadpaths.h"

#include "replies.h"
#include "windowfixture.h"

#include "shell/orvelle.h"

#include <QJsonArray>

namespace {

// Ignores its argument; every path gets the same profile preview for one member.
FakeService::Reply previewAnswer(const QString&) {
    return previewReply(QJsonObject{{QStringLiteral("nic"), QStringLiteral("Sam")},
                                    {QStringLiteral("city"), QStringLiteral("Leeds")},
                                    {QStringLiteral("country"), QStringLiteral("UK")},
                                    {QStringLiteral("online"), QStringLiteral("y")},
                                    {QStringLiteral("tagtext"), QStringLiteral("Music")}});
}

} // namespace

QList<DownloadPath> downloadPaths() {
    const QString preview = QStringLiteral("preview");
    // In the first two cases setup does nothing and the value enters through the sign-in reply.
    return {
        {QStringLiteral("preview picture, member number of the sign-in"), preview,
         [](WindowFixture&, const QString&) {}, previewAnswer,
         [](WindowFixture& f, const QString& value) {
             // The value goes in as the second argument of loginReply, with "KEY-1" as the key.
             f.signIn(WindowFixture::loginReply(QStringLiteral("KEY-1"), value));
         }},
        {QStringLiteral("preview picture, sign-in key"), preview, [](WindowFixture&, const QString&) {},
         previewAnswer,
         [](WindowFixture& f, const QString& value) { f.signIn(WindowFixture::loginReply(value)); }},
        {QStringLiteral("preview picture, sender of a message"), preview,
         [](WindowFixture& f, const QString& value) {
             // An inbox of one unread message from `value`; selecting it shows the sender's preview.
             FakeService& service = WindowFixture::service();
             // One inbox entry, id 900001, whose sender is the tested value.
             service.on(QStringLiteral("inbox"),
                        listReply({listEntry(QStringLiteral("900001"), value, QStringLiteral("1234"),
                                             QStringLiteral("n"))}));
             service.on(QStringLiteral("message"),
                        messageReply(QStringLiteral("900001"), QStringLiteral("Hello")));
             f.signIn();
         },
         previewAnswer,
         [](WindowFixture& f, const QString&) {
             // A row is selected only when the list has one; with an empty list no preview is
             // requested.
             ListBox* mBox = findControl<ListBox>(f.window(), "mBox");
             if (mBox->rowCount() > 0) mBox->selectRow(0);
         }},
    };
}
