#include "downloadpaths.h"

#include "windowfixture.h"

#include "shell/orvelle.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>

namespace {

using Reply = FakeService::Reply;

Reply previewAnswer(const QString&)
{
    return Reply::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")},
                                   {QStringLiteral("preview"),
                                    QJsonObject{{QStringLiteral("nic"), QStringLiteral("Sam")},
                                                {QStringLiteral("city"), QStringLiteral("Leeds")},
                                                {QStringLiteral("country"), QStringLiteral("UK")},
                                                {QStringLiteral("online"), QStringLiteral("y")},
                                                {QStringLiteral("tagtext"), QStringLiteral("Music")}}}});
}

// An inbox of one unread message from `sender`, and its text.
void scriptMessageFrom(FakeService& service, const QString& sender)
{
    const QJsonObject entry{{QStringLiteral("msgid"), QStringLiteral("900001")},
                            {QStringLiteral("created"), QStringLiteral("1700000000")},
                            {QStringLiteral("opened"), QStringLiteral("n")},
                            {QStringLiteral("preview"), QStringLiteral("Hello")},
                            {QStringLiteral("sender"), sender},
                            {QStringLiteral("recipient"), QStringLiteral("1234")},
                            {QStringLiteral("replied"), QStringLiteral("n")}};
    service.on(QStringLiteral("inbox"), Reply::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")},
                                                                {QStringLiteral("msglist"), QJsonArray{entry}}}));
    service.on(QStringLiteral("message"),
               Reply::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")},
                                       {QStringLiteral("message"),
                                        QJsonObject{{QStringLiteral("msgid"), QStringLiteral("900001")},
                                                    {QStringLiteral("content"), QStringLiteral("Hello")}}}}));
}

} // namespace

QList<DownloadPath> downloadPaths()
{
    const QString preview = QStringLiteral("preview");
    return {
        {QStringLiteral("preview picture, member number of the sign-in"), preview,
         [](WindowFixture&, const QString&) {}, previewAnswer,
         [](WindowFixture& f, const QString& value) {
             f.signIn(WindowFixture::loginReply(QStringLiteral("KEY-1"), value));
         }},
        {QStringLiteral("preview picture, sign-in key"), preview, [](WindowFixture&, const QString&) {},
         previewAnswer, [](WindowFixture& f, const QString& value) { f.signIn(WindowFixture::loginReply(value)); }},
        {QStringLiteral("preview picture, sender of a message"), preview,
         [](WindowFixture& f, const QString& value) {
             scriptMessageFrom(WindowFixture::service(), value);
             f.signIn();
         },
         previewAnswer,
         [](WindowFixture& f, const QString&) {
             Orvelle* w = f.window();
             if (QTreeWidgetItem* row = w->mBox->topLevelItem(0))
                 w->mBox->setCurrentItem(row);
         }},
    };
}

FakeService::Reply pictureReply()
{
    QImage image(40, 60, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return Reply::bytes(bytes, "image/jpeg");
}
