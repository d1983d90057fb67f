#include "members/profileviewer.h"

#include "members/profilepage.h"
#include "service/endpoints.h"
#include "service/http.h"
#include "service/reply.h"
#include "service/requestclient.h"
#include "service/tempfolder.h"
#include "service/timefmt.h"
#include "ui/closekey.h"
#include "ui/messagebox.h"
#include "ui/resources.h"
#include "ui/widgets.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QNetworkReply>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QTextBlock>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 680;
enum Tab { kProfileTab = 0, kPhotosTab = 1, kWebsiteTab = 2 };

const QString kKeyError = QStringLiteral("Key error in getProfile");
const QString kImagesLoading = QStringLiteral("Please wait... images loading");

// The website's style sheet, fetched once per run and shared by every viewer of the run.
struct PageStyles {
    QString css;
    bool fetched = false;
    bool pending = false;
};
PageStyles& pageStyles() {
    static PageStyles styles;
    return styles;
}

bool isStyleSheetAnswer(const Http::Result& answer) {
    return answer.error == QNetworkReply::NoError && answer.httpStatus == 200;
}

} // namespace

ProfileView::ProfileView(QWidget* parent)
    : MemberTextView(parent) {
    setAccessibleName(QStringLiteral("Profile"));
    // A page of the website, styled by the website's sheet for a white page, inside a white window.
    QPalette page = palette();
    page.setColor(QPalette::Base, Qt::white);
    page.setColor(QPalette::Text, Qt::black);
    setPalette(page);
    connect(this, &QTextBrowser::anchorClicked, this, &ProfileView::openLink);
    connect(this, qOverload<const QUrl&>(&QTextBrowser::highlighted), this, &ProfileView::showLinkAddress);
    m_batch.setSingleShot(true);
    m_batch.setInterval(kBatchMs);
    connect(&m_batch, &QTimer::timeout, this, &ProfileView::layOutBatch);
}

void ProfileView::showPage(const QString& html, const QUrl& base) {
    // The page before goes with its pictures, and its transfers still running.
    m_transfers = std::make_unique<QObject>();
    m_pictures.clear();
    m_asked.clear();
    m_waiting.clear();
    m_fetching = 0;
    m_bytes = 0;
    m_asText.clear();
    m_asTextChanged = false;
    m_batch.stop();
    m_page = html;
    m_base = base;
    render();
}

void ProfileView::setStyles(const QString& css) {
    m_styles = css;
    if (!m_page.isEmpty()) render();
}

void ProfileView::render() {
    // Resources added to the document outlive a new text: cleared, so the pictures go with the page.
    document()->clear();
    document()->setDefaultStyleSheet(m_styles);
    document()->setBaseUrl(m_base);
    setHtml(m_asText.isEmpty() ? m_page : picturesAsText(m_page, [this](const QUrl& src) {
        return m_asText.contains(m_base.resolved(src));
    }));
}

QVariant ProfileView::loadResource(int type, const QUrl& name) {
    // The website's style sheet is the default style sheet; pictures come from the service's hosts;
    // nothing else is read: no local file, no other host.
    if (type != QTextDocument::ImageResource) return emptyResource(type);
    const QUrl url = m_base.resolved(name);
    if (!isServiceResource(url, Endpoints::apiBase(), Endpoints::webBase())) return emptyResource(type);
    const auto known = m_pictures.constFind(url);
    if (known != m_pictures.cend() && !known->isNull()) return *known;
    if (known == m_pictures.cend()) askFor(url);
    return emptyResource(type);
}

void ProfileView::askFor(const QUrl& url) {
    if (m_asked.contains(url)) return;
    if (m_asked.size() >= kMaxPictures) return refuse(url);
    m_asked.insert(url);
    m_waiting.append(url);
    fetchMore();
}

void ProfileView::fetchMore() {
    while (m_fetching < kFetchesAtOnce && !m_waiting.isEmpty()) {
        const QUrl url = m_waiting.takeFirst();
        if (m_bytes >= kMaxPictureBytes) {
            refuse(url);
            continue;
        }
        ++m_fetching;
        Http::getLater(url, QByteArray(), Http::kMaxPictureBytes, m_transfers.get(),
                       [this, url](const Http::Result& answer) { pictureArrived(url, answer); });
    }
}

void ProfileView::pictureArrived(const QUrl& url, const Http::Result& answer) {
    --m_fetching;
    // Its size is read before the picture itself, so one picture cannot take more than the page has left.
    QBuffer body;
    body.setData(answer.body);
    QImageReader reader(&body);
    const QSize size = reader.size();
    const qint64 left = kMaxPictureBytes - m_bytes;
    QImage picture;
    if (!size.isValid() || qint64(size.width()) * size.height() * 4 <= left) picture = reader.read();
    if (picture.isNull() || picture.sizeInBytes() > left) {
        refuse(url);
    } else {
        m_bytes += picture.sizeInBytes();
        m_pictures.insert(url, picture);
        // The placeholder given meanwhile is kept by the document; a resource added by name comes first.
        document()->addResource(QTextDocument::ImageResource, url, picture);
    }
    if (!m_batch.isActive()) m_batch.start();
    fetchMore();
}

void ProfileView::refuse(const QUrl& url) {
    m_pictures.insert(url, QImage());
    if (!m_asText.contains(url)) {
        m_asText.insert(url);
        m_asTextChanged = true;
    }
    if (!m_batch.isActive()) m_batch.start();
}

void ProfileView::layOutBatch() {
    if (!m_asTextChanged) {
        document()->markContentsDirty(0, document()->characterCount());
        return;
    }
    // Pictures became text: the page again, where the reader was.
    m_asTextChanged = false;
    const int scrolled = verticalScrollBar()->value();
    render();
    verticalScrollBar()->setValue(scrolled);
}

void ProfileView::openLink(const QUrl& link) {
    if (link.isRelative() && link.path().isEmpty() && link.hasFragment()) {
        scrollToAnchor(link.fragment());
        return;
    }
    const QUrl url = m_base.resolved(link);
    if (!isWebLink(url)) return;
    // Which of the links to this address was followed is not told: any that shows another address asks.
    const QStringList texts = linkTexts(link);
    const bool misleads = std::any_of(texts.cbegin(), texts.cend(),
                                      [&](const QString& text) { return linkTextMisleads(text, url); });
    if (misleads && !MessageBox::ask(misleadingLinkQuestion(url))) return;
    QDesktopServices::openUrl(url);
}

void ProfileView::showLinkAddress(const QUrl& link) {
    // As the link button of a message does: the address the link really opens, host in ASCII.
    const QUrl url = m_base.resolved(link);
    setHelpTag(this, link.isEmpty() || !isWebLink(url) ? QString() : url.toString(QUrl::FullyEncoded));
}

QStringList ProfileView::linkTexts(const QUrl& link) const {
    // Runs of fragments that carry this link; a link's text may be in several (<b>, <i> inside it).
    QStringList texts;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        bool inRun = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            const bool ours = format.isAnchor() && QUrl(format.anchorHref()) == link;
            if (ours && inRun)
                texts.last() += fragment.text();
            else if (ours)
                texts.append(fragment.text());
            inRun = ours;
        }
    }
    return texts;
}

profileViewer::profileViewer(QWidget* owner, RequestClient& client)
    // Close and minimise buttons only; the window is still resizable by its edges.
    : QWidget(owner,
              Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
    , HTMLstyles(Endpoints::webUrl(QStringLiteral("/api/styles.css")).toString())
    , m_client(client) {
    setObjectName(QStringLiteral("profileViewer"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Orvelle Profile Viewer"));
    resize(kWidth, kHeight);
    setMinimumSize(320, 240);
    setWhiteBackground(this);

    viewSwitch = place(new QTabWidget(this), "viewSwitch", 20, 14, 600, 650);
    viewSwitch->setAccessibleName(QStringLiteral("Profile, photos and web page"));
    // Centred tabs leave the top-left corner to the progress wheel.
    viewSwitch->setStyleSheet(QStringLiteral("QTabWidget::tab-bar { alignment: center; }"));
    const QString captions[] = {QStringLiteral("Profile"), QStringLiteral("Photos"),
                                Endpoints::webBase().host()};
    QWidget* canvas[3] = {};
    for (int i = 0; i < 3; ++i) {
        auto* page = new QWidget;
        viewSwitch->addTab(page, captions[i]);
        canvas[i] = new QWidget(page);
        new CanvasAligner(page, canvas[i], this);
    }

    profileView = place(new ProfileView(canvas[kProfileTab]), "profileView", 21, 52, 598, 612);

    photoBox = place(new PictureCanvas(canvas[kPhotosTab]), "photoBox", 20, 64, 600, 600);
    photoBox->setBackdrop(Resources::picture(QStringLiteral("SKEVlogoTrans.png")));
    photoBox->setAccessibleName(QStringLiteral("Photo"));
    prevPhoto =
        place(new QPushButton(QStringLiteral("<< Prev"), canvas[kPhotosTab]), "prevPhoto", 21, 41, 70, 20);
    nextPhoto =
        place(new QPushButton(QStringLiteral("Next >>"), canvas[kPhotosTab]), "nextPhoto", 548, 41, 70, 20);
    photoInfoCaption = place(new QLabel(canvas[kPhotosTab]), "photoInfoCaption", 103, 46, 433, 13);
    photoInfoCaption->setAlignment(Qt::AlignCenter);
    photoInfoCaption->setTextFormat(Qt::PlainText); // captions are the member's text
    QFont small = photoInfoCaption->font();
    small.setPixelSize(10);
    photoInfoCaption->setFont(small);

    profileProgress = place(new BusyIndicator(this), "profileProgress", 19, 14, 15, 16);
    profileProgress->hide();
    profileProgress->raise();

    new CloseWindowKey(this);
    connect(viewSwitch, &QTabWidget::currentChanged, this, &profileViewer::viewSwitch_Change);
    connect(prevPhoto, &QPushButton::clicked, this, &profileViewer::prevPhoto_Action);
    connect(nextPhoto, &QPushButton::clicked, this, &profileViewer::nextPhoto_Action);

    PageStyles& styles = pageStyles();
    if (styles.fetched) profileView->setStyles(styles.css);
}

profileViewer::~profileViewer() = default;

void profileViewer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The page grows with the window; the photo controls keep their places.
    viewSwitch->setGeometry(20, 14, width() - 40, height() - 30);
    profileView->setGeometry(21, 52, width() - 42, height() - 68);
}

QString profileViewer::pageFileName() const {
    return m_pageFile ? m_pageFile->fileName() : QString();
}

void profileViewer::removePageFile() {
    m_pageFile.reset();
}

void profileViewer::keyError() {
    MessageBox::show(kKeyError);
}

void profileViewer::showProfile(const QJsonObject& profile) {
    m_shown.advance();
    // Closed during a wait, or another profile shown in it meanwhile, with its own photos: whatever the
    // answer, it is no longer this window's to tell.
    const RequestTicket shown = m_shown.ticket(RequestTicket::AnyReply);
    profileProgress->show();
    if (!showProfilePage(profile)) {
        profileProgress->hide();
        return;
    }
    Fields fields{{QStringLiteral("ACTION"), QStringLiteral("photos")}, {QStringLiteral("ID"), profileID}};
    const Answer answer = m_client.request(fields, kKeyError, ReplyUse::Usable, &shown);
    if (answer.outcome == Answer::Overtaken) return;
    if (answer) showPhotoList(*answer, shown);
    if (!shown.overtaken()) profileProgress->hide();
}

bool profileViewer::showProfilePage(const QJsonObject& profile) {
    const std::optional<ProfileHeading> heading = readProfileHeading(profile);
    if (!heading) {
        keyError();
        return false;
    }
    setWindowTitle(profileTitle(*heading));
    profileID = heading->memberId;

    const QString folder = TempFolder::path();
    auto file =
        std::make_unique<QTemporaryFile>(QDir(folder).filePath(QStringLiteral("OrvelleProfile-XXXXXX.html")));
    if (folder.isEmpty() || !file->open()) {
        MessageBox::show(QStringLiteral("Sorry; cannot create a temporary file"));
        return false;
    }
    m_pageFile = std::move(file); // the page before goes with its file

    const DateText dateText;
    const std::optional<QString> page = profilePage(profile, HTMLstyles, [&](qint64 seconds) {
        return dateText(UTCtoDate(seconds, m_client.session().timeOffset));
    });
    if (!page) {
        keyError();
        return false;
    }
    const QByteArray bytes = page->toUtf8();
    if (m_pageFile->write(bytes) != bytes.size() || !m_pageFile->flush()) {
        MessageBox::show(QStringLiteral("Sorry. An error occurred loading the profile"));
        return false;
    }

    // The member before's photos are not this member's, even while this member's are on their way.
    forgetPhotos();
    PageStyles& styles = pageStyles();
    if (!styles.fetched && !styles.pending) {
        const QUrl address(HTMLstyles);
        if (address.scheme() == QLatin1String("https")) {
            styles.pending = true;
            Http::getLater(address, QByteArray(), Http::kMaxStyleSheetBytes, QCoreApplication::instance(),
                           [](const Http::Result& answer) {
                               PageStyles& done = pageStyles();
                               done.pending = false;
                               if (!isStyleSheetAnswer(answer))
                                   return; // unstyled; the next profile asks again
                               done.css = QString::fromUtf8(answer.body);
                               done.fetched = true;
                               // Every viewer open now, not only the one that asked.
                               for (QWidget* window : QApplication::topLevelWidgets()) {
                                   if (auto* viewer = qobject_cast<profileViewer*>(window))
                                       viewer->profileView->setStyles(done.css);
                               }
                           });
        }
    }
    profileView->showPage(*page, QUrl::fromLocalFile(m_pageFile->fileName()));
    return true;
}

void profileViewer::forgetPhotos() {
    photoList.reset();
    photoCount = 0;
    photoBox->setBackdrop(Resources::picture(QStringLiteral("SKEVlogoTrans.png")));
    photoInfoCaption->clear();
}

void profileViewer::showPhotoList(const QJsonObject& reply, const RequestTicket& shown) {
    if (reply.value(QLatin1String("photos")).isNull()) {
        MessageBox::show(kImagesLoading);
        return;
    }
    const std::optional<QJsonArray> photos = readArray(reply, QStringLiteral("photos"));
    bool entriesAreObjects = photos.has_value();
    for (const QJsonValue& entry : photos.value_or(QJsonArray()))
        entriesAreObjects = entriesAreObjects && entry.isObject();
    if (!entriesAreObjects) return keyError();

    photoList = *photos;
    const qsizetype count = photos->size();
    if (count > 0) {
        viewSwitch->tabBar()->setEnabled(true);
        const QJsonObject first = photos->first().toObject();
        const std::optional<QString> src = readText(first, QStringLiteral("src"));
        if (!src) return keyError();
        const std::optional<QPixmap> picture = downloadPhoto(*src);
        if (shown.overtaken()) return;
        if (picture) {
            photoBox->setBackdrop(*picture);
            const std::optional<QString> caption = readText(first, QStringLiteral("caption"));
            if (!caption) return keyError();
            if (!caption->isEmpty()) photoInfoCaption->setText(*caption);
        }
        photoCount = 0;
    } else {
        viewSwitch->setCurrentIndex(kProfileTab);
        // No tab can be chosen; the page itself stays usable, to scroll, select and follow links.
        viewSwitch->tabBar()->setEnabled(false);
    }
    setWindowTitle(windowTitle() + QStringLiteral(" (") + QString::number(count) +
                   QStringLiteral(" photos)"));
}

std::optional<QPixmap> profileViewer::downloadPhoto(const QString& src) {
    // An address that is not https is no photo of the service's.
    const std::optional<QUrl> address = photoAddress(src);
    if (!address) return std::nullopt;
    const QString file = TempFolder::filePath(QStringLiteral("profile.jpg"));
    if (file.isEmpty() || !Http::download(*address, file, QByteArray())) return std::nullopt;
    // Read at once: every download of every viewer writes this one file. Not through QPixmap's file
    // cache, which knows a file by its name, size and time to the second, and so would give the photo
    // before back when two of the same size arrive within a second.
    return QPixmap::fromImage(
        QImage::fromData(readRegularFile(file, Http::kMaxPictureBytes).value_or(QByteArray())));
}

void profileViewer::changePhoto(const QString& direction) {
    if (!photoList) {
        MessageBox::show(kImagesLoading);
        return;
    }
    const QJsonArray photos = *photoList;
    if (photos.size() <= 1) {
        photoInfoCaption->setText(QStringLiteral("No more photos"));
        return;
    }
    profileProgress->show();
    photoCount = steppedPhoto(photoCount, int(photos.size()), direction == QLatin1String("next"));
    const int index = photoCount;
    const QJsonObject entry = photos.at(index).toObject();
    // An entry without an address is passed over like a photo that did not download.
    const std::optional<QString> src = readText(entry, QStringLiteral("src"));
    const RequestTicket shown = m_shown.ticket();
    const std::optional<QPixmap> picture = src ? downloadPhoto(*src) : std::nullopt;
    if (shown.overtaken()) return;
    // Another step during the download has shown its own photo.
    if (index == photoCount && picture) {
        photoBox->setBackdrop(*picture);
        photoInfoCaption->setText(photoCaption(
            index, int(photos.size()), readText(entry, QStringLiteral("caption")).value_or(QString())));
    }
    profileProgress->hide();
}

void profileViewer::prevPhoto_Action() {
    changePhoto(QStringLiteral("prev"));
}

void profileViewer::nextPhoto_Action() {
    changePhoto(QStringLiteral("next"));
}

void profileViewer::viewSwitch_Change() {
    if (viewSwitch->currentIndex() != kWebsiteTab) return;
    if (const std::optional<QUrl> page =
            withPathSegments(Endpoints::webBase(), {QStringLiteral("profiles"), profileID}))
        QDesktopServices::openUrl(*page);
    viewSwitch->setCurrentIndex(kProfileTab);
}
