// Times, on the real main window with the Members tab shown: filling memberResults with 1,000 members
// from a reply in memory, and showing a profile from a reply in memory in a viewer made for it, until
// its page is laid out and painted.
#include "members/profileviewer.h"
#include "service/http.h"
#include "shell/orvelle.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>

namespace {

// The list must hold exactly this many rows after each fill, or the run stops with a fatal error.
constexpr int kMembers = 1000;
// Run 0 is kept apart as the first viewer, so the viewer median comes from 6 runs; median() then
// takes index 3, the upper of the two middle values.
constexpr int kRuns = 7;

// The website's style sheet as the service gives it.
const QString kStyles =
    QStringLiteral("body{font-family:Helvetica,Arial,sans-serif;margin:0;color:#222;background:#fafafa}\n"
                   "h1{color:#7a0c0c;font-size:1.6em}h2{font-size:1.1em;color:#444}em{color:#555}\n");

// Rows vary with n: no nickname when n % 3 == 0, online only when n % 7 == 0, and no last logon
// when n % 50 == 0. Otherwise the logon falls by 3600 per member, so n = 2 gives 1699992800. Every
// tag text carries entities for the list to handle.
QJsonObject member(int n) {
    return QJsonObject{
        {QStringLiteral("memberid"), QString::number(1000 + n)},
        {QStringLiteral("nic"), n % 3 ? QStringLiteral("Rider%1").arg(n) : QString()},
        {QStringLiteral("fname"), QStringLiteral("First%1").arg(n)},
        {QStringLiteral("lname"), QStringLiteral("Last%1").arg(n)},
        {QStringLiteral("city"), QStringLiteral("Leeds")},
        {QStringLiteral("country"), QStringLiteral("United Kingdom")},
        {QStringLiteral("online"), n % 7 ? QStringLiteral("n") : QStringLiteral("y")},
        {QStringLiteral("last_logon"), n % 50 ? QString::number(1700000000 - n * 3600) : QString()},
        {QStringLiteral("tagtext"), QStringLiteral("Boots&nbsp;&bull;Breeches")}};
}

// Built once in main and given to every run, so each fill reads the same 1,000 members.
QJsonObject listReply() {
    QJsonArray members;
    for (int n = 0; n < kMembers; ++n)
        members.append(member(n));
    return QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")},
                       {QStringLiteral("info"), QStringLiteral("online")},
                       {QStringLiteral("members"), members}};
}

// Eight marked-up paragraphs make the page tall enough to pass the 200-pixel height check in main.
QJsonObject profile() {
    QString text;
    for (int p = 0; p < 8; ++p)
        text += QStringLiteral(
                    "<p>Hello, I'm Sam from Leeds. I enjoy <b>boots</b>, breeches and long rides on "
                    "the bike, club nights and the odd <i>bar night</i> with friends. Paragraph %1.</p>")
                    .arg(p);
    return QJsonObject{{QStringLiteral("redirect"), QStringLiteral("0")},
                       {QStringLiteral("nic"), QStringLiteral("LeatherSam")},
                       {QStringLiteral("memberid"), QStringLiteral("1001")},
                       {QStringLiteral("city"), QStringLiteral("Leeds")},
                       {QStringLiteral("country"), QStringLiteral("United Kingdom")},
                       {QStringLiteral("tagtext"), QStringLiteral("Boots,Breeches,Police leathers,Uniform")},
                       {QStringLiteral("online"), QStringLiteral("n")},
                       {QStringLiteral("last_logon"), QStringLiteral("1700000000")},
                       {QStringLiteral("viewdate"), QStringLiteral("1700003600")},
                       {QStringLiteral("notes"), QStringLiteral("<i>Met at the rally</i>")},
                       {QStringLiteral("profile"), text}};
}

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// Takes the list by value, so sorting leaves the caller's list unchanged; for an even count it
// picks the upper middle value.
double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nothing to fetch the style sheet from: it is applied by hand, as a fetched one would be.
    qputenv("ORVELLE_WEB_URL", "https://127.0.0.1:1");
    // Temporary files go into a folder that is removed when the benchmark ends.
    QTemporaryDir temp;
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    QApplication app(argc, argv);
    QTextStream out(stdout);

    // Signing in has loaded TLS before any profile is shown; the style sheet's fetch would pay it here.
    QSslSocket::supportsSsl();
    auto* w = new Orvelle;
    // Page 1 of the mode panel is selected before showing, so the member list is on screen and its
    // painting is real.
    w->modePanel()->setCurrentIndex(1);
    w->show();
    // Lets showing and the first layout finish before anything is timed.
    QApplication::processEvents();

    const QJsonObject reply = listReply();
    const QJsonObject shown = profile();
    QList<double> fill, paint, view, firstView;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        w->showMemberListReply(reply);
        fill.append(ms(t));
        t.restart();
        w->memberResults()->widget()->repaint();
        paint.append(ms(t));
        if (w->memberResults()->rowCount() != kMembers)
            qFatal("the list has %d rows", w->memberResults()->rowCount());

        t.restart();
        // The viewer is made inside the timed span, so its construction counts towards showing a
        // profile.
        auto* viewer = new profileViewer(w, w->client());
        // Set before the page is shown, so the first layout already uses the style sheet.
        viewer->profileView->setStyles(kStyles);
        viewer->show();
        if (!viewer->showProfilePage(shown)) qFatal("the profile was not shown");
        // Asking for the document size forces the page to be laid out now, so the timing includes
        // layout as well as the paint that follows.
        const qreal height = viewer->profileView->document()->documentLayout()->documentSize().height();
        viewer->repaint();
        (run == 0 ? firstView : view).append(ms(t));
        // Checked after the timer is read, so the check costs nothing in the figures.
        if (height < 200) qFatal("the page is %f high", height);
        // A fresh viewer each run, so no run reuses a laid-out page.
        delete viewer;
    }

    out << "Members tab of the main window, list shown, " << BENCH_BUILD_TYPE << " build, " << kRuns
        << " runs, median (best) in ms\n";
    out << QStringLiteral("%1 %2 %3\n")
               .arg(QStringLiteral("what"), -58)
               .arg(QStringLiteral("time"), 18)
               .arg(QStringLiteral("target"), 10);
    // Pads the label to 58 columns, then prints the median and the best time to two decimals in 18
    // columns, then the target.
    const auto line = [&](const QString& what, const QList<double>& v, const QString& target) {
        out << QStringLiteral("%1 %2 %3\n")
                   .arg(what, -58)
                   .arg(QStringLiteral("%1 (%2)")
                            .arg(median(v), 0, 'f', 2)
                            .arg(*std::min_element(v.begin(), v.end()), 0, 'f', 2),
                        18)
                   .arg(target, 10);
    };
    // From the second run on, the fill also clears the 1,000 rows of the run before, as a new list does.
    line(QStringLiteral("fill memberResults with 1,000 members from a reply"), fill, QStringLiteral("<= 20"));
    line(QStringLiteral("  then paint the list once"), paint, QString());
    line(QStringLiteral("show a profile: viewer made, page laid out and painted"), view,
         QStringLiteral("<= 60"));
    line(QStringLiteral("  the same, first viewer of the run"), firstView, QString());
    // Only the fill and profile medians decide the result; the paint and first-viewer figures are
    // for information.
    const bool met = median(fill) <= 20 && median(view) <= 60;
    out << (met ? "targets met\n" : "TARGETS MISSED\n");
    out.flush();
    delete w;
    // A nonzero exit lets a script notice a missed target.
    return met ? 0 : 1;
}
