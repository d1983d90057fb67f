// Times, on the real main window with the list shown: filling mBox with 10,000 rows in hand, listing
// 10,000 messages from a reply in memory, and merging a poll of 500 new messages into 10,000 rows with
// the message-id index against the plain scan of every row for every entry.
#include "messages/rows.h"
#include "service/listcolumns.h"
#include "shell/orvelle.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTextStream>
#include <algorithm>

namespace {

constexpr int kListed = 10000;
constexpr int kPolled = 500;
constexpr int kRuns = 5;
const QString kOwn = QStringLiteral("1234");

QJsonObject message(int n, bool unread) {
    return QJsonObject{
        {QStringLiteral("msgid"), QString::number(1000000 + n)},
        {QStringLiteral("created"), QString::number(1700000000 - n * 600)},
        {QStringLiteral("opened"), unread ? QStringLiteral("n") : QStringLiteral("y")},
        {QStringLiteral("preview"), QStringLiteral("Preview text of message number %1").arg(n)},
        {QStringLiteral("sender"), QString::number(20000 + n % 300)},
        {QStringLiteral("recipient"), kOwn},
        {QStringLiteral("replied"), n % 3 == 0 ? QStringLiteral("y") : QStringLiteral("n")}};
}

QJsonObject listingReply() {
    QJsonArray list;
    for (int n = 0; n < kListed; ++n)
        list.append(message(n, n % 7 == 0));
    return QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")}, {QStringLiteral("msglist"), list}};
}

// Unread messages newer than everything listed.
QJsonArray pollList() {
    QJsonArray list;
    for (int n = 1; n <= kPolled; ++n)
        list.append(message(-n, true));
    return list;
}

// The merge as first designed: for each entry, look through every row for its message id, and merge the
// entries not found one at a time.
void scanMerge(Orvelle* w, const QJsonArray& msglist) {
    for (const QJsonValue& value : msglist) {
        const QJsonObject e = value.toObject();
        const QString id = e.value(QStringLiteral("msgid")).toString();
        bool listed = false;
        for (int row = 0; row < w->mBox()->rowCount() && !listed; ++row)
            listed = w->mBox()->value(row, MailboxValue::MessageId) == id;
        if (!listed) w->mergeNewMessages(QJsonArray{e});
    }
}

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);

    auto* w = new Orvelle;
    w->setSKEVmemberid(kOwn);
    w->show();
    QApplication::processEvents();

    const QJsonObject reply = listingReply();
    const QJsonArray poll = pollList();
    const QList<MailboxRow> rows = mailboxListing(reply.value(QStringLiteral("msglist")).toArray(),
                                                  ListingView::Inbox, kOwn, listingDates(0))
                                       .rows;

    QList<double> rowsFill, fill, paint, indexed, scanned, indexOnly, scanOnly;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        // The list's own part: 10,000 rows in hand into the emptied list.
        w->clearMailbox();
        t.start();
        w->fillMailbox(rows);
        rowsFill.append(ms(t));
        if (w->mBox()->rowCount() != kListed) qFatal("fill listed %d rows", w->mBox()->rowCount());
        t.restart();
        w->showMailboxListing(reply, MailboxView::Inbox);
        fill.append(ms(t));
        t.restart();
        w->mBox()->widget()->repaint();
        paint.append(ms(t));
        if (w->mBox()->rowCount() != kListed) qFatal("fill listed %d rows", w->mBox()->rowCount());

        t.restart();
        w->mergeNewMessages(poll);
        indexed.append(ms(t));
        if (w->mBox()->rowCount() != kListed + kPolled)
            qFatal("indexed merge left %d rows", w->mBox()->rowCount());

        w->showMailboxListing(reply, MailboxView::Inbox);
        t.restart();
        scanMerge(w, poll);
        scanned.append(ms(t));
        if (w->mBox()->rowCount() != kListed + kPolled)
            qFatal("scan merge left %d rows", w->mBox()->rowCount());

        // The duplicate test alone, over the 10,500 rows now listed and ids that are not among them.
        QStringList absent;
        for (int n = 0; n < kPolled; ++n)
            absent.append(QStringLiteral("absent-%1").arg(n));
        t.restart();
        int found = 0;
        for (const QString& id : absent)
            found += w->mailboxRowById(id) >= 0;
        indexOnly.append(ms(t));
        t.restart();
        for (const QString& id : absent)
            for (int row = 0; row < w->mBox()->rowCount(); ++row)
                found += w->mBox()->value(row, MailboxValue::MessageId) == id;
        scanOnly.append(ms(t));
        if (found) qFatal("absent ids were found");
    }

    out << "mBox on the main window, list shown, " << BENCH_BUILD_TYPE << " build, " << kRuns
        << " runs, median (best) in ms\n";
    out << QStringLiteral("%1 %2 %3\n")
               .arg(QStringLiteral("what"), -58)
               .arg(QStringLiteral("time"), 18)
               .arg(QStringLiteral("target"), 10);
    const auto line = [&](const QString& what, const QList<double>& v, const QString& target) {
        out << QStringLiteral("%1 %2 %3\n")
                   .arg(what, -58)
                   .arg(QStringLiteral("%1 (%2)")
                            .arg(median(v), 0, 'f', 2)
                            .arg(*std::min_element(v.begin(), v.end()), 0, 'f', 2),
                        18)
                   .arg(target, 10);
    };
    line(QStringLiteral("fill the list with 10,000 rows in hand"), rowsFill, QStringLiteral("<= 5"));
    // From the second run on, the listing also clears the 10,500 rows left by the run before, as a refresh
    // does, and reads the rows from the reply.
    line(QStringLiteral("list 10,000 messages from a reply in memory"), fill, QStringLiteral("<= 100"));
    line(QStringLiteral("  then paint the list once"), paint, QString());
    line(QStringLiteral("merge 500 new into 10,000 rows, message-id index"), indexed, QStringLiteral("< 2"));
    line(QStringLiteral("merge 500 new into 10,000 rows, scan of every row"), scanned, QString());
    line(QStringLiteral("  duplicate test alone, index"), indexOnly, QString());
    line(QStringLiteral("  duplicate test alone, scan"), scanOnly, QString());
    const double ratio = median(scanned) / median(indexed);
    out << QStringLiteral("%1 %2 %3\n")
               .arg(QStringLiteral("merge: scan / index"), -58)
               .arg(QStringLiteral("%1x").arg(ratio, 0, 'f', 0), 18)
               .arg(QStringLiteral(">= 50x"), 10);
    const bool met = median(rowsFill) <= 5 && median(fill) <= 100 && median(indexed) < 2 && ratio >= 50;
    out << (met ? "targets met\n" : "TARGETS MISSED\n");
    out.flush();
    delete w;
    return met ? 0 : 1;
}
