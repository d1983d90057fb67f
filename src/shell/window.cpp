// Construction of the main window's controls, in the order and at the places of the designed layout.
#include "service/views.h"
#include "shell/composer.h"
#include "shell/orvelle.h"
#include "shell/speller.h"
#include "ui/resources.h"
#include "ui/widgets.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QScrollBar>

namespace {

// The fixed size of the content area; with SetFixedSize on the layout, the window keeps to it.
constexpr int kWidth = 600;
constexpr int kHeight = 520;

// The content area: paints the logo backdrop at its top-left corner.
class Backdrop : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        // The picture is fetched on every paint and drawn unscaled; if it is missing, the area
        // stays plain.
        const QPixmap logo = Resources::picture(QStringLiteral("SKEVlogoTrans.png"));
        if (!logo.isNull()) QPainter(this).drawPixmap(0, 0, logo);
    }
};

// A flat 20-by-20 button with a 16-pixel icon. When help is given, it serves as both the help tag
// and the accessible name; otherwise the caller names the button, as refreshCalendar does.
QToolButton* iconButton(QWidget* parent, const char* name, int x, int y, const char* icon, const char* help) {
    auto* b = place(new QToolButton(parent), name, x, y, 20, 20);
    b->setIcon(Resources::icon(QLatin1String(icon)));
    b->setIconSize(QSize(16, 16));
    b->setAutoRaise(true);
    if (help) {
        setHelpTag(b, QString::fromUtf8(help));
        b->setAccessibleName(QString::fromUtf8(help));
    }
    return b;
}

// values: what each row keeps besides its cells, which neither the view nor a screen reader shows.
ListBox* listBox(QWidget* parent, const char* name, QRect r, const QStringList& headings,
                 const QList<double>& widths, int idField, bool border, int values = 0) {
    auto* list = new ListBox(parent, idField, headings, values);
    // The list answers to its control's name too, so that it is found as the list it is.
    list->setObjectName(QLatin1String(name));
    // Placement and size go to the list's widget.
    place(list->widget(), name, r.x(), r.y(), r.width(), r.height());
    list->setBorder(border);
    list->setColumnShares(widths);
    return list;
}

// Every label is plain text and aligned top-left; wrap turns word wrap on or off.
QLabel* label(QWidget* parent, const char* name, QRect r, const QString& text, bool wrap) {
    auto* l = place(new QLabel(text, parent), name, r.x(), r.y(), r.width(), r.height());
    l->setWordWrap(wrap);
    l->setTextFormat(Qt::PlainText); // service texts are shown as they are, never as markup
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

// A px of 0 keeps the current size. Bold and italic are always set, so a bold font becomes plain
// unless bold is asked for.
void setPixelFont(QWidget* w, int px, bool bold = false, bool italic = false) {
    QFont f = w->font();
    if (px > 0) f.setPixelSize(px);
    f.setBold(bold);
    f.setItalic(italic);
    w->setFont(f);
}

} // namespace

// Controls are made in the order of the designed layout, then handed to the mailbox, members and
// calendar parts. Tab order and connections come last, once every control exists.
void Orvelle::buildControls() {
    auto* content = new Backdrop(this);
    content->setObjectName(QStringLiteral("content"));
    content->setFixedSize(kWidth, kHeight);
    setCentralWidget(content);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    m_modePanel = place(new QTabWidget(content), "modePanel", 20, 54, 559, 352);
    m_modePanel->setAccessibleName(QStringLiteral("Messages, Members and Events"));
    const char* tabs[] = {"Messages", "Members", "Events"};
    // Adding a tab to Tab without a name here fails to compile.
    static_assert(std::size(tabs) == static_cast<std::size_t>(tabIndex(Tab::Count)));
    QWidget* canvas[std::size(tabs)] = {};
    for (int i = 0; i < tabIndex(Tab::Count); ++i) {
        auto* page = new QWidget;
        page->setObjectName(QLatin1String(tabs[i]) + QLatin1String("Page"));
        m_modePanel->addTab(page, QLatin1String(tabs[i]));
        // The controls of each tab go on its canvas rather than directly on the page.
        canvas[i] = new QWidget(page);
        canvas[i]->setObjectName(QLatin1String(tabs[i]) + QLatin1String("Canvas"));
        new CanvasAligner(page, canvas[i], content);
    }
    QWidget* messages = canvas[tabIndex(Tab::Messages)];
    QWidget* members = canvas[tabIndex(Tab::Members)];
    QWidget* events = canvas[tabIndex(Tab::Events)];
    MailboxControls mail;
    MembersPart::Controls memberControls;
    CalendarPart::Controls eventControls;

    mail.msgView = place(new QComboBox(messages), "msgView", 450, 80, 120, 20);
    // The order must match MailboxView, Inbox 0 through Search 5. Entries from FirstFolderView (6)
    // on are the member's folders, with "Get folders..." kept last.
    mail.msgView->addItems({QStringLiteral("Inbox"), QStringLiteral("Sent"), QStringLiteral("Starred"),
                            QStringLiteral("Favourites"), QStringLiteral("History"),
                            QStringLiteral("Search ..."), QStringLiteral("Get folders...")});
    // Qt names a popup after its chosen item on Linux (a screen reader takes a label's name from the
    // label); what the popup is for is its description.
    mail.msgView->setAccessibleDescription(QStringLiteral("Mailbox view"));
    mail.refreshMailbox =
        iconButton(messages, "refreshMailbox", 428, 80, "arrow_refresh.png", "Refresh mailbox");

    // Width shares 0.5, 1.5, 4 and 8 make 14 in all, so the message column has 8 of them. Rows are
    // identified by the MessageId value, and the values past the visible columns are kept with
    // each row.
    mail.mBox = listBox(
        messages, "mBox", {30, 106, 540, 118},
        {QStringLiteral(" "), QStringLiteral("From"), QStringLiteral("Date"), QStringLiteral("Message")},
        {0.5, 1.5, 4, 8}, MailboxValue::MessageId, false, int(MailboxValue::End) - int(MailboxColumn::Count));
    mail.mBox->setKeyColumns({MailboxColumn::Member, MailboxColumn::Date});
    mail.mBox->setStateColumn(MailboxColumn::Marker);
    mail.mBox->setHeadingName(MailboxColumn::Marker, QStringLiteral("Status"));
    mail.mBox->setFocusColumn(MailboxColumn::Member);
    mail.mBox->widget()->setContextMenuPolicy(Qt::CustomContextMenu);
    mail.mBox->widget()->setAccessibleName(QStringLiteral("Mailbox"));

    mail.msgDelete = iconButton(messages, "msgDelete", 30, 229, "email_delete.png",
                                "Delete highlighted message from mailbox");
    // Delete and noteAdd start disabled; launchCalendar, attachProfile, attachmentList and
    // launchWeb start hidden.
    mail.msgDelete->setEnabled(false);
    mail.launchCalendar =
        iconButton(messages, "launchCalendar", 550, 373, "calendar.png",
                   "Click to view the SKEV calendar entry referenced in this message (public entries only)");
    mail.launchCalendar->hide();

    mail.thumbnail = place(new PictureCanvas(messages), "thumbnail", 30, 252, 100, 150);
    mail.thumbnail->setBackdrop(Resources::picture(QStringLiteral("Orvellethumb2.png")));
    mail.thumbnail->setAccessibleName(QStringLiteral("Member picture"));

    mail.attachProfile = iconButton(messages, "attachProfile", 142, 372, "photos.png",
                                    "Click to view profiles referenced in this message");
    mail.attachProfile->hide();
    mail.attachmentList = place(new QComboBox(messages), "attachmentList", 165, 372, 75, 15);
    mail.attachmentList->setAccessibleName(QStringLiteral("Referenced profiles"));
    // A 10-pixel font, so the text fits the list's 15-pixel height.
    setPixelFont(mail.attachmentList, 10);
    mail.attachmentList->hide();

    mail.messageText = place(new QTextEdit(messages), "messageText", 142, 252, 428, 109);
    mail.messageText->setReadOnly(true);
    mail.messageText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mail.messageText->setAccessibleName(QStringLiteral("Message"));

    // No values argument is given, so member rows keep only their cells, identified by the Number
    // column.
    memberControls.memberResults = listBox(members, "memberResults", {142, 91, 428, 311},
                                           {QStringLiteral(" "), QStringLiteral("#"), QStringLiteral("Nick"),
                                            QStringLiteral("Country"), QStringLiteral("Last online")},
                                           {0.5, 0.75, 2, 2.5, 2.5}, MemberColumn::Number, true);
    memberControls.memberResults->setKeyColumns({MemberColumn::Number, MemberColumn::LastOnline});
    memberControls.memberResults->setStateColumn(MemberColumn::Online);
    memberControls.memberResults->setHeadingName(MemberColumn::Online, QStringLiteral("Status"));
    memberControls.memberResults->setFocusColumn(MemberColumn::Nick);
    memberControls.memberResults->widget()->setAccessibleName(QStringLiteral("Members"));
    // The member list's columns keep their shares.
    memberControls.memberResults->fixColumnWidths();
    // The same geometry as mail.thumbnail, but on the members canvas.
    memberControls.previewPic = place(new PictureCanvas(members), "previewPic", 30, 252, 100, 150);
    memberControls.previewPic->setBackdrop(Resources::picture(QStringLiteral("Orvellethumb2.png")));
    setHelpTag(memberControls.previewPic, QStringLiteral("Double click to view profile"));
    memberControls.previewPic->setAccessibleName(QStringLiteral("Member picture"));

    memberControls.memberView = place(new QComboBox(members), "memberView", 30, 90, 100, 20);
    memberControls.memberView->addItems({QStringLiteral("Search"), QStringLiteral("Online"),
                                         QStringLiteral("My visitors"), QStringLiteral("New"),
                                         QStringLiteral("Correspondents")});
    memberControls.memberView->setAccessibleDescription(QStringLiteral("Member list"));

    // Part of the member controls, but placed on the messages canvas next to the delete and note
    // buttons.
    memberControls.previewInfo = label(messages, "previewInfo", {87, 229, 483, 20}, QString(), false);
    setPixelFont(memberControls.previewInfo, 12);
    memberControls.previewInfo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The hint shows the actual shortcut keys, read through keyName, of the profile and search
    // menu items.
    memberControls.listInfo =
        label(members, "listInfo", {30, 116, 100, 111},
              QStringLiteral("Choose from the menu, or ") + keyName(QStringLiteral("gotoProfile")) +
                  QStringLiteral(" to enter a SKEV number, or ") + keyName(QStringLiteral("findMembers")) +
                  QStringLiteral(" to enter search words"),
              true);

    mail.noteAdd = iconButton(messages, "noteAdd", 55, 229, "note_add.png",
                              "Add highlighted message to your notes about this member");
    mail.noteAdd->setEnabled(false);
    mail.launchWeb =
        iconButton(messages, "launchWeb", 525, 373, "www_page.png", "Click to open the link in this message");
    mail.launchWeb->hide();

    eventControls.eventList =
        listBox(events, "eventList", {33, 100, 316, 294}, {QStringLiteral("Event"), QStringLiteral("Date")},
                {1, 0.5}, EventValue::Position, true, int(EventValue::End) - int(EventColumn::Count));
    // Dates as the service writes them, year first: ordered by their numbers.
    eventControls.eventList->setNumericColumns({EventColumn::Date});
    eventControls.eventList->widget()->setAccessibleName(QStringLiteral("Events"));
    eventControls.eventName = label(events, "eventName", {370, 100, 200, 32}, QString(), true);
    // Keeps the default size and makes the text bold.
    setPixelFont(eventControls.eventName, 0, true);
    eventControls.refreshCalendar =
        iconButton(events, "refreshCalendar", 370, 374, "arrow_refresh.png", nullptr);
    // Has no help tag, so the name is set here.
    eventControls.refreshCalendar->setAccessibleName(QStringLiteral("Refresh calendar"));
    eventControls.calView =
        place(new QPushButton(QStringLiteral("View on SKEV"), events), "calView", 459, 374, 111, 20);
    eventControls.calView->setEnabled(false);
    eventControls.eventCanvas = place(new PictureCanvas(events), "eventCanvas", 370, 162, 200, 200);
    eventControls.eventCanvas->setAccessibleName(QStringLiteral("Event picture"));
    eventControls.eventTime = label(events, "eventTime", {370, 134, 198, 22}, QString(), false);
    setPixelFont(eventControls.eventTime, 10);

    // A 30-second timer, made and named here but not started.
    mail.msgCheck = new QTimer(this);
    mail.msgCheck->setObjectName(QStringLiteral("msgCheck"));
    mail.msgCheck->setInterval(30000);

    m_statusInfo = label(content, "statusInfo", {20, 470, 401, 25}, QString(), true);
    setPixelFont(m_statusInfo, 0, false, true);
    m_userInfo = label(content, "userInfo", {207, 8, 372, 29}, QString(), true);
    setPixelFont(m_userInfo, 0, true);
    m_userInfo->setAlignment(Qt::AlignRight | Qt::AlignTop);

    // The composer uses the one speller shared across the program.
    auto* composer = place(new Composer(content, Speller::composerSpeller()), "composer", 20, 413, 559, 46);
    composer->setAcceptRichText(false);
    composer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    composer->setAccessibleName(QStringLiteral("Message to send"));
    auto* sendMessage =
        place(new QPushButton(QStringLiteral("Send"), content), "sendMessage", 459, 465, 120, 35);
    sendMessage->setDefault(true);
    sendMessage->setEnabled(false);
    // The preview is read through a lambda, so ComposerPart gets the current value each time it
    // asks.
    m_composerPart = new ComposerPart(
        PartContext{m_client, m_statusInfo, this}, ComposerControls{composer, sendMessage},
        [this] { return previewID(); }, this);
    connect(m_composerPart, &ComposerPart::previewChosen, this, &Orvelle::setPreviewID);
    mail.newMsgInfo =
        label(content, "newMsgInfo", {406, 33, 173, 19}, QStringLiteral("You have 0 new messages"), false);
    mail.newMsgInfo->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // Shares the lower-left corner with statusInfo; it starts hidden, and clearForSignIn shows it.
    m_working = place(new BusyIndicator(content), "working", 20, 465, 34, 29);
    m_working->hide();
    // Covers nearly the area of the composer and Send button and starts hidden; modePanel_Change
    // hides those two on the Events tab.
    eventControls.eventDesc = place(new MemberTextView(content), "eventDesc", 21, 414, 559, 84);
    eventControls.eventDesc->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    eventControls.eventDesc->setAccessibleName(QStringLiteral("Event description"));
    setPixelFont(eventControls.eventDesc, 12);
    eventControls.eventDesc->hide();

    const PartContext context{m_client, m_statusInfo, this};
    // The mailbox and the members part draw on one picture canvas.
    memberControls.thumbnail = mail.thumbnail;
    // MembersPart reads the current tab and the key names through callbacks rather than holding
    // the tab widget.
    m_members = new MembersPart(context, memberControls,
                                {[this] { return tabAt(m_modePanel->currentIndex()); },
                                 [this](const QString& itemName) { return keyName(itemName); }},
                                this);
    m_calendar = new CalendarPart(context, eventControls, this);

    // The mailbox controls are complete only here, after msgCheck and newMsgInfo were added.
    makeMailboxPart(mail);
    setKeyboardOrder();
    connectControls();
}

void Orvelle::setKeyboardOrder() {
    // Tab follows the reading order, top to bottom and left to right on each tab, rather than the order
    // of creation. Controls on hidden tabs, hidden or disabled are passed over.
    const QList<QWidget*> order = {m_modePanel,
                                   refreshMailbox(),
                                   msgView(),
                                   mBox()->widget(),
                                   msgDelete(),
                                   noteAdd(),
                                   messageText(),
                                   attachProfile(),
                                   attachmentList(),
                                   launchWeb(),
                                   launchCalendar(),
                                   memberView(),
                                   memberResults()->widget(),
                                   eventList()->widget(),
                                   refreshCalendar(),
                                   calView(),
                                   composer(),
                                   eventDesc(),
                                   sendMessage()};
    // Links each consecutive pair, so the 19 widgets take 18 calls.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    // Text areas pass Tab on rather than take it as text, so the keyboard can leave them.
    for (QTextEdit* area : {messageText(), composer(), static_cast<QTextEdit*>(eventDesc())})
        area->setTabChangesFocus(true);
}

void Orvelle::connectControls() {
    connect(m_modePanel, &QTabWidget::currentChanged, this, &Orvelle::modePanel_Change);
    connect(m_members, &MembersPart::tabWanted, this,
            [this](Tab tab) { m_modePanel->setCurrentIndex(tabIndex(tab)); });
    connect(m_members, &MembersPart::addresseeChosen, this, &Orvelle::setAddressee);
    // MembersPart enables or disables Send directly.
    connect(m_members, &MembersPart::sendAllowed, sendMessage(), &QPushButton::setEnabled);
}
