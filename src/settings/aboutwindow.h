#pragma once

#include <QDialog>

class QAction;
class QLabel;
class QMenu;
class SettingsPart;
class PictureCanvas;

// The program's logo, name and version, and whether the service has a newer version.
class about : public QDialog {
    Q_OBJECT
public:
    explicit about(SettingsPart& part);

    PictureCanvas* Canvas1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* versionLabel = nullptr;
    QLabel* updateLabel = nullptr;

    // Fills the version line and, when signed in, asks the service for its version. Run once the
    // window is shown: the request yields, and the window may be closed before it returns.
    void Open();
    // Opens the download page; the press is not consumed.
    bool updateLabel_MouseDown();
    bool ConstructContextualMenu(QMenu* base);
    bool ContextualMenuAction(QAction* item);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SettingsPart& m_part;
};
