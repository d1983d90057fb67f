// Hostile content, measured:
//  - sanitising a 1 MB member page (target: at most 50 ms);
//  - laying out, in the profile viewer's text browser, the worst pages the sanitiser lets through: at its
//    caps of depth, tables within tables and elements (target: at most 100 ms);
//  - a profile of 1 MB of text, sanitised, built into its page and laid out: one word, bare "&", entities
//    (target: at most 100 ms for the worst);
//  - the peak memory while a picture download meets an answer that never ends (target: under the picture
//    cap plus 50 MB). The endless answer comes from a child process, so its buffers are not counted.
#include "members/memberhtml.h"
#include "members/profilepage.h"
#include "members/profileviewer.h"
#include "service/http.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>
#include <algorithm>
#include <csignal>
#include <httplib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kRuns = 15;

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

// A field of /proc/self/status in MB ("VmRSS", "VmHWM").
double statusMb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

QString repeated(const char* piece, int n) {
    return QString::fromLatin1(piece).repeated(n);
}

// Pages at the caps: the sanitiser's output of pages that ask for far more.
QList<QPair<QString, QString>> worstPages() {
    QList<QPair<QString, QString>> pages;
    // Tables three deep, one after another, until the element cap.
    pages.append({QStringLiteral("tables three deep, to the element cap"),
                  repeated("<table border=1><tr><td>a<table border=1><tr><td>b<table border=1><tr><td>c d e f"
                           "</table></table></table>",
                           400)});
    // One table three deep with wide rows of spanning cells at every level.
    pages.append(
        {QStringLiteral("wide rows of spanning cells, three deep"),
         repeated("<table><tr>" + QString::fromLatin1("<td colspan=20>x").repeated(8).toLatin1() +
                      "<td><table><tr><td colspan=20>y<td><table><tr><td colspan=20>z w v</table></table>",
                  150)});
    // Nesting to the depth cap everywhere, with text at every level.
    pages.append({QStringLiteral("elements nested to the depth cap"),
                  repeated("<div><ul><li><blockquote><b><i><u><font size=7><span>deep ", 2000)});
    // Deep tables with nested lists inside every cell.
    pages.append(
        {QStringLiteral("tables three deep holding lists to the depth cap"),
         repeated("<table><tr><td><table><tr><td><table><tr><td><ul><li><ol><li><dl><dd><b>x", 300)});
    for (auto& page : pages)
        page.second = sanitizeMemberHtml(page.second);
    return pages;
}

// Serves one picture address whose answer never ends, until it is killed.
pid_t startEndlessServer(int& port) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) qFatal("no pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        httplib::Server server;
        server.Get("/endless.jpg", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("image/jpeg", [](size_t, httplib::DataSink& sink) {
                static const std::string chunk(64 * 1024, '\xff');
                return sink.write(chunk.data(), chunk.size());
            });
        });
        const int bound = server.bind_to_any_port("127.0.0.1");
        if (::write(pipeFds[1], &bound, sizeof bound) != sizeof bound) ::_exit(1);
        server.listen_after_bind();
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    if (::read(pipeFds[0], &port, sizeof port) != sizeof port) qFatal("the server did not start");
    ::close(pipeFds[0]);
    return child;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Before the application: the child must not share its threads.
    int port = 0;
    const pid_t server = startEndlessServer(port);

    QApplication app(argc, argv);
    QTextStream out(stdout);
    out << "hostile content, " << BENCH_BUILD_TYPE << " build, " << kRuns << " runs, median (worst) in ms\n";
    const auto line = [&](const QString& what, const QList<double>& v) {
        out << QStringLiteral("%1 %2\n").arg(what, -62).arg(
            QStringLiteral("%1 (%2)")
                .arg(median(v), 0, 'f', 1)
                .arg(*std::max_element(v.begin(), v.end()), 0, 'f', 1),
            16);
    };

    // The endless picture first, so that no other step has raised the peak: the download ends at the
    // cap, as a failed download.
    QTemporaryDir dir;
    const double before = statusMb("VmRSS:");
    QElapsedTimer t;
    t.start();
    const bool downloaded = Http::download(QUrl(QStringLiteral("http://127.0.0.1:%1/endless.jpg").arg(port)),
                                           dir.filePath(QStringLiteral("endless.jpg")), QByteArray());
    const double took = ms(t);
    const double peak = statusMb("VmHWM:");
    ::kill(server, SIGKILL);
    ::waitpid(server, nullptr, 0);
    const double cap = double(Http::kMaxPictureBytes) / (1 << 20);
    out << QStringLiteral(
               "endless picture: %1 after %2 ms; RSS before %3 MB, peak RSS %4 MB (target < %5 MB)\n")
               .arg(downloaded ? QStringLiteral("downloaded (wrong)") : QStringLiteral("cut off at the cap"))
               .arg(took, 0, 'f', 0)
               .arg(before, 0, 'f', 1)
               .arg(peak, 0, 'f', 1)
               .arg(cap + 50, 0, 'f', 0);

    // A 1 MB page of ordinary markup with every trap in it.
    QString page;
    while (page.size() < (1 << 20))
        page += QStringLiteral(
            "<p class=intro>Boots &amp; breeches, <b>leather</b> <i>and</i> <a href=\"https://www.skev."
            "example/e/12\">the party</a> &bull; <img src=\"https://api.skev.example/p.jpg\" "
            "width=120><table><tr><td>cell<td colspan=3>wide</table><!-- note --></p>\n");
    QList<double> sanitise;
    QString safe;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        safe = sanitizeMemberHtml(page);
        sanitise.append(ms(t));
    }
    line(QStringLiteral("sanitise a %1 kB page (target <= 50)").arg(page.toUtf8().size() / 1024), sanitise);

    ProfileView view(nullptr);
    view.resize(598, 612);
    view.show();
    for (const auto& [name, html] : worstPages()) {
        QList<double> layout;
        for (int run = 0; run < kRuns; ++run) {
            QElapsedTimer t;
            t.start();
            view.showPage(html, QUrl::fromLocalFile(QStringLiteral("/nonexistent/page.html")));
            view.document()->documentLayout()->documentSize();
            view.repaint();
            layout.append(ms(t));
        }
        line(QStringLiteral("lay out: %1 (%2 kB; target <= 100)").arg(name).arg(html.size() / 1024), layout);
    }

    // Profiles of 1 MB of text: the viewer's whole way from the service's text to the laid out page.
    const QList<QPair<QString, QString>> longTexts{
        {QStringLiteral("one 1 MB word"), QString(1 << 20, QLatin1Char('w'))},
        {QStringLiteral("1 MB of bare &"), QString(1 << 20, QLatin1Char('&'))},
        {QStringLiteral("1 MB of entities"), repeated("&amp;&bull;&#x41;&notin;", (1 << 20) / 24)},
        {QStringLiteral("1 MB word as the name"), QString()},
        {QStringLiteral("a short text"), QStringLiteral("Likes long rides.")},
    };
    for (const auto& [name, text] : longTexts) {
        QJsonObject profile{{"nic", "Sam"},       {"memberid", "555"}, {"city", "Leeds"}, {"country", "UK"},
                            {"tagtext", "Boots"}, {"online", "y"},     {"profile", text}};
        if (text.isEmpty()) profile.insert(QStringLiteral("nic"), QString(1 << 20, QLatin1Char('n')));
        QList<double> total;
        QList<double> building;
        for (int run = 0; run < kRuns; ++run) {
            QElapsedTimer t;
            t.start();
            const std::optional<QString> html =
                profilePage(profile, QStringLiteral("https://www.skev.example/api/styles.css"),
                            [](qint64) { return QStringLiteral("today"); });
            building.append(ms(t));
            view.showPage(html.value_or(QString()),
                          QUrl::fromLocalFile(QStringLiteral("/nonexistent/page.html")));
            view.document()->documentLayout()->documentSize();
            view.repaint();
            total.append(ms(t));
        }
        line(QStringLiteral("sanitise and lay out a profile of %1 (target <= 100)").arg(name), total);
        line(QStringLiteral("  of which building the page"), building);
    }

    out.flush();
    return 0;
}
