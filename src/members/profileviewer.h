#pragma once

#include "service/request.h"

#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <optional>

#include "members/memberhtml.h"
#include "service/request.h"
#include "ui/widgets.h"

#include <QTimer>

class BusyIndicator;
class RequestClient;
class PictureCanvas;
class QLabel;
namespace Http {
struct Result;
}
class QPushButton;
class QTabWidget;
class QTemporaryFile;

// The HTML viewer of a profile page. It runs no scripts and fetches nothing by itself: pictures come only
// from the service's own hosts over HTTPS, links open in the system browser only when they are web
// addresses, and the website's style sheet is applied once it has been fetched.
//
// A page's pictures are on a budget: so many distinct pictures, so many bytes of them decoded, a few
// fetched at a time, and the page laid out again once per batch of arrivals. A picture past the budget,
// or one that could not be had, shows its text. The pictures, and their transfers, go with the page.
class ProfileView : public MemberTextView {
    Q_OBJECT
public:
    static constexpr int kMaxPictures = kMemberHtmlMaxPictures;
    static constexpr int kFetchesAtOnce = 4;
    static constexpr qint64 kMaxPictureBytes = qint64(64) << 20; // decoded, all the page's pictures
    static constexpr int kBatchMs = 100;

    explicit ProfileView(QWidget* parent);

    // Shows a page; base is the page's own file, against which relative references resolve.
    void showPage(const QString& html, const QUrl& base);
    // Styles the page shown now and every later one.
    void setStyles(const QString& css);

    QVariant loadResource(int type, const QUrl& name) override;

private:
    void render();
    void askFor(const QUrl& url);
    void fetchMore();
    void pictureArrived(const QUrl& url, const Http::Result& answer);
    // The picture shows its text instead.
    void refuse(const QUrl& url);
    void layOutBatch();
    void openLink(const QUrl& link);
    void showLinkAddress(const QUrl& link);
    // The texts of the page's links to this address.
    QStringList linkTexts(const QUrl& link) const;

    QString m_page;
    QUrl m_base;
    QString m_styles;
    // The pictures of the page shown: a null picture for one that shows its text.
    QHash<QUrl, QImage> m_pictures;
    QSet<QUrl> m_asked; // every picture the page asked for, to the budget
    QList<QUrl> m_waiting;
    int m_fetching = 0;
    qint64 m_bytes = 0;
    QSet<QUrl> m_asText;
    bool m_asTextChanged = false;
    // The context of the page's transfers: they end with it.
    std::unique_ptr<QObject> m_transfers;
    QTimer m_batch;
};

// The profile viewer: a member's profile page, the member's photos one at a time, and a tab that opens
// the member's page on the website.
class profileViewer : public QWidget {
    Q_OBJECT
public:
    // owner: the window it belongs to; client: what its requests go through.
    profileViewer(QWidget* owner, RequestClient& client);
    ~profileViewer() override;

    qint32 photoCount = 0;
    std::optional<QJsonArray> photoList;
    QString HTMLstyles;
    QString profileID;

    QTabWidget* viewSwitch = nullptr;
    ProfileView* profileView = nullptr;
    PictureCanvas* photoBox = nullptr;
    QPushButton* prevPhoto = nullptr;
    QPushButton* nextPhoto = nullptr;
    QLabel* photoInfoCaption = nullptr;
    BusyIndicator* profileProgress = nullptr;

    // The page, then the member's photos: one request and the first photo's download, both yielding.
    void showProfile(const QJsonObject& profile);
    // The page alone: the title, the page file and the page. False when it stopped on a failure.
    bool showProfilePage(const QJsonObject& profile);
    void changePhoto(const QString& direction);
    void prevPhoto_Action();
    void nextPhoto_Action();
    void viewSwitch_Change();

    // The temporary file of the page shown; empty when there is none.
    QString pageFileName() const;
    // Deletes the page's temporary file (the program is ending).
    void removePageFile();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showPhotoList(const QJsonObject& reply, const RequestTicket& shown);
    void forgetPhotos();
    // Downloads a photo into "profile.jpg" in the temporary folder; no value when that failed.
    std::optional<QPixmap> downloadPhoto(const QString& src);
    void keyError();

    RequestClient& m_client;
    std::unique_ptr<QTemporaryFile> m_pageFile;
    // Showing another profile, or closing the window, overtakes what the profile shown before waits for.
    Generation m_shown;
};
