#pragma once

#include "service/views.h"
#include "ui/part.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class ListBox;
class PictureCanvas;
class QComboBox;
class QLabel;
class searchEntry;
class profileEntry;
class profileViewer;

// The members of the service as the window shows them: the member lists and the member search of the
// Members tab, the preview of a member (a line and a picture), and the profile viewer with the windows
// that ask for a member number or search words. It owns the member previewed and the member chosen.
class MembersPart : public QObject {
    Q_OBJECT
public:
    // The controls the window made for the part.
    struct Controls {
        ListBox* memberResults = nullptr;
        PictureCanvas* previewPic = nullptr;
        QComboBox* memberView = nullptr;
        QLabel* previewInfo = nullptr; // on the Messages tab
        QLabel* listInfo = nullptr;
        // The Messages tab's member picture: a preview asked for there shows in it.
        PictureCanvas* thumbnail = nullptr;
    };
    // What the part reads of the window around it.
    struct Window {
        std::function<Tab()> currentTab;
        // The key of a menu item as this platform names it, for texts that tell the member.
        std::function<QString(const QString& itemName)> keyName;
    };

    MembersPart(const PartContext& context, const Controls& controls, Window window, QObject* parent);

    const QString& previewID() const { return m_previewID; }
    void setPreviewID(const QString& value) { m_previewID = value; }
    const QString& currentMember() const { return m_currentMember; }
    void setCurrentMember(const QString& value) { m_currentMember = value; }

    ListBox* memberResults() const { return m_controls.memberResults; }
    PictureCanvas* previewPic() const { return m_controls.previewPic; }
    QComboBox* memberView() const { return m_controls.memberView; }
    QLabel* previewInfo() const { return m_controls.previewInfo; }
    QLabel* listInfo() const { return m_controls.listInfo; }
    const QPointer<searchEntry>& searchEntryWindow() const { return m_searchEntryWindow; }
    const QPointer<profileEntry>& profileEntryWindow() const { return m_profileEntryWindow; }
    const QPointer<profileViewer>& profileViewerWindow() const { return m_profileViewerWindow; }

    // --- operations ---
    void getSKEVpreview(const QString& memberId);
    void getProfile(const QString& memberId);
    void showMemberList(const QString& kind);
    void doSKEVsearch(const QString& words);
    // Deletes the members' pictures and the profile page this run wrote (the program is ending).
    void cleanupImages();
    // What a member list and a member search do with a usable reply once it is in, so they also run on a
    // reply held in memory. The title goes up with the rows it names.
    void showMemberListReply(const QJsonObject& reply, const QString& title = QString());
    void showSearchReply(const QJsonObject& reply, const QString& words);

    // --- control handlers and the members menu ---
    void memberResults_Change();
    void memberResults_DoubleClick();
    void memberView_Change();
    void previewPic_DoubleClick();
    bool _gotoProfile_Action();
    bool _membersOnline_Action();
    bool _myVisitors_Action();
    bool _findMembers_Action();

signals:
    // The window is to bring this tab forward.
    void tabWanted(Tab tab);
    // The member a message written now goes to (none: nobody is addressed).
    void addresseeChosen(const std::optional<QString>& memberId);
    // Whether a message may be sent now, to the member chosen.
    void sendAllowed(bool allowed);

private:
    // Fills memberResults from member entries, one row each, under the title (unless empty); false when
    // it stopped (a key error, shown with keyError).
    bool fillMemberResults(const QJsonArray& entries, const QString& keyError, const QString& title);
    // Brings the Members tab forward from the Messages tab.
    void showMembersTab();
    // Shows the window held in slot in front, making it first when it is not open.
    template <class W> void showEntryWindow(QPointer<W>& slot);

    PartContext m_context;
    Controls m_controls;
    Window m_window;
    QString m_previewID;
    QString m_currentMember;
    QPointer<searchEntry> m_searchEntryWindow;
    QPointer<profileEntry> m_profileEntryWindow;
    QPointer<profileViewer> m_profileViewerWindow;
};
