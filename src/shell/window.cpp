// Construction of the main window's controls, in the order and at the places of the designed layout.
#include "service/views.h"
#include "shell/composer.h"
#include "shell/orvelle.h"
#include "shell/resources.h"
#include "shell/speller.h"
#include "shell/widgets.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QScrollBar>

namespace {

constexpr int kWidth = 600;
constexpr int kHeight = 520;

// The content area: paints the logo backdrop at its top-left corner.
class Backdrop : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        const QPixmap logo = Resources::picture(QStringLiteral("SKEVlogoTrans.png"));
        if (!logo.isNull()) QPainter(this).drawPixmap(0, 0, logo);
    }
};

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
    place(list->widget(), name, r.x(), r.y(), r.width(), r.height());
    list->setBorder(border);
    list->setColumnShares(widths);
    return list;
}

QLabel* label(QWidget* parent, const char* name, QRect r, const QString& text, bool wrap) {
    auto* l = place(new QLabel(text, parent), name, r.x(), r.y(), r.width(), r.height());
    l->setWordWrap(wrap);
    l->setTextFormat(Qt::PlainText); // service texts are shown as they are, never as markup
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

void setPixelFont(QWidget* w, int px, bool bold = false, bool italic = false) {
    QFont f = w->font();
    if (px > 0) f.setPixelSize(px);
    f.setBold(bold);
    f.setItalic(italic);
    w->setFont(f);
}

} // namespace

void Orvelle::buildControls() {
    auto* content = new Backdrop(this);
    content->setObjectName(QStringLiteral("content"));
    content->setFixedSize(kWidth, kHeight);
    setCentralWidget(content);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    modePanel = place(new QTabWidget(content), "modePanel", 20, 54, 559, 352);
    modePanel->setAccessibleName(QStringLiteral("Messages, Members and Events"));
    const char* tabs[] = {"Messages", "Members", "Events"};
    static_assert(std::size(tabs) == static_cast<std::size_t>(tabIndex(Tab::Count)));
    QWidget* canvas[std::size(tabs)] = {};
    for (int i = 0; i < tabIndex(Tab::Count); ++i) {
        auto* page = new QWidget;
        page->setObjectName(QLatin1String(tabs[i]) + QLatin1String("Page"));
        modePanel->addTab(page, QLatin1String(tabs[i]));
        canvas[i] = new QWidget(page);
        canvas[i]->setObjectName(QLatin1String(tabs[i]) + QLatin1String("Canvas"));
        new CanvasAligner(page, canvas[i], content);
    }
    QWidget* messages = canvas[tabIndex(Tab::Messages)];
    QWidget* members = canvas[tabIndex(Tab::Members)];
    QWidget* events = canvas[tabIndex(Tab::Events)];

    msgView = place(new QComboBox(messages), "msgView", 450, 80, 120, 20);
    msgView->addItems({QStringLiteral("Inbox"), QStringLiteral("Sent"), QStringLiteral("Starred"),
                       QStringLiteral("Favourites"), QStringLiteral("History"), QStringLiteral("Search ..."),
                       QStringLiteral("Get folders...")});
    // Qt names a popup after its chosen item on Linux (a screen reader takes a label's name from the
    // label); what the popup is for is its description.
    msgView->setAccessibleDescription(QStringLiteral("Mailbox view"));
    refreshMailbox = iconButton(messages, "refreshMailbox", 428, 80, "arrow_refresh.png", "Refresh mailbox");

    mBox = listBox(
        messages, "mBox", {30, 106, 540, 118},
        {QStringLiteral(" "), QStringLiteral("From"), QStringLiteral("Date"), QStringLiteral("Message")},
        {0.5, 1.5, 4, 8}, MailboxValue::MessageId, false, int(MailboxValue::End) - int(MailboxColumn::Count));
    mBox->setKeyColumns({MailboxColumn::Member, MailboxColumn::Date});
    mBox->setStateColumn(MailboxColumn::Marker);
    mBox->setHeadingName(MailboxColumn::Marker, QStringLiteral("Status"));
    mBox->setFocusColumn(MailboxColumn::Member);
    mBox->widget()->setContextMenuPolicy(Qt::CustomContextMenu);
    mBox->widget()->setAccessibleName(QStringLiteral("Mailbox"));

    msgDelete = iconButton(messages, "msgDelete", 30, 229, "email_delete.png",
                           "Delete highlighted message from mailbox");
    msgDelete->setEnabled(false);
    launchCalendar =
        iconButton(messages, "launchCalendar", 550, 373, "calendar.png",
                   "Click to view the SKEV calendar entry referenced in this message (public entries only)");
    launchCalendar->hide();

    thumbnail = place(new PictureCanvas(messages), "thumbnail", 30, 252, 100, 150);
    thumbnail->setBackdrop(Resources::picture(QStringLiteral("Orvellethumb2.png")));
    thumbnail->setAccessibleName(QStringLiteral("Member picture"));

    attachProfile = iconButton(messages, "attachProfile", 142, 372, "photos.png",
                               "Click to view profiles referenced in this message");
    attachProfile->hide();
    attachmentList = place(new QComboBox(messages), "attachmentList", 165, 372, 75, 15);
    attachmentList->setAccessibleName(QStringLiteral("Referenced profiles"));
    setPixelFont(attachmentList, 10);
    attachmentList->hide();

    messageText = place(new QTextEdit(messages), "messageText", 142, 252, 428, 109);
    messageText->setReadOnly(true);
    messageText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    messageText->setAccessibleName(QStringLiteral("Message"));

    memberResults = listBox(members, "memberResults", {142, 91, 428, 311},
                            {QStringLiteral(" "), QStringLiteral("#"), QStringLiteral("Nick"),
                             QStringLiteral("Country"), QStringLiteral("Last online")},
                            {0.5, 0.75, 2, 2.5, 2.5}, MemberColumn::Number, true);
    memberResults->setKeyColumns({MemberColumn::Number, MemberColumn::LastOnline});
    memberResults->setStateColumn(MemberColumn::Online);
    memberResults->setHeadingName(MemberColumn::Online, QStringLiteral("Status"));
    memberResults->setFocusColumn(MemberColumn::Nick);
    memberResults->widget()->setAccessibleName(QStringLiteral("Members"));
    // The member list's columns keep their shares.
    memberResults->fixColumnWidths();
    previewPic = place(new PictureCanvas(members), "previewPic", 30, 252, 100, 150);
    previewPic->setBackdrop(Resources::picture(QStringLiteral("Orvellethumb2.png")));
    setHelpTag(previewPic, QStringLiteral("Double click to view profile"));
    previewPic->setAccessibleName(QStringLiteral("Member picture"));

    memberView = place(new QComboBox(members), "memberView", 30, 90, 100, 20);
    memberView->addItems({QStringLiteral("Search"), QStringLiteral("Online"), QStringLiteral("My visitors"),
                          QStringLiteral("New"), QStringLiteral("Correspondents")});
    memberView->setAccessibleDescription(QStringLiteral("Member list"));

    previewInfo = label(messages, "previewInfo", {87, 229, 483, 20}, QString(), false);
    setPixelFont(previewInfo, 12);
    previewInfo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    listInfo = label(members, "listInfo", {30, 116, 100, 111},
                     QStringLiteral("Choose from the menu, or ") + keyName(QStringLiteral("gotoProfile")) +
                         QStringLiteral(" to enter a SKEV number, or ") +
                         keyName(QStringLiteral("findMembers")) + QStringLiteral(" to enter search words"),
                     true);

    noteAdd = iconButton(messages, "noteAdd", 55, 229, "note_add.png",
                         "Add highlighted message to your notes about this member");
    noteAdd->setEnabled(false);
    launchWeb =
        iconButton(messages, "launchWeb", 525, 373, "www_page.png", "Click to open the link in this message");
    launchWeb->hide();

    eventList =
        listBox(events, "eventList", {33, 100, 316, 294}, {QStringLiteral("Event"), QStringLiteral("Date")},
                {1, 0.5}, EventValue::Position, true, int(EventValue::End) - int(EventColumn::Count));
    // Dates as the service writes them, year first: ordered by their numbers.
    eventList->setNumericColumns({EventColumn::Date});
    eventList->widget()->setAccessibleName(QStringLiteral("Events"));
    eventName = label(events, "eventName", {370, 100, 200, 32}, QString(), true);
    setPixelFont(eventName, 0, true);
    refreshCalendar = iconButton(events, "refreshCalendar", 370, 374, "arrow_refresh.png", nullptr);
    refreshCalendar->setAccessibleName(QStringLiteral("Refresh calendar"));
    calView = place(new QPushButton(QStringLiteral("View on SKEV"), events), "calView", 459, 374, 111, 20);
    calView->setEnabled(false);
    eventCanvas = place(new PictureCanvas(events), "eventCanvas", 370, 162, 200, 200);
    eventCanvas->setAccessibleName(QStringLiteral("Event picture"));
    eventTime = label(events, "eventTime", {370, 134, 198, 22}, QString(), false);
    setPixelFont(eventTime, 10);

    msgCheck = new QTimer(this);
    msgCheck->setObjectName(QStringLiteral("msgCheck"));
    msgCheck->setInterval(30000);

    statusInfo = label(content, "statusInfo", {20, 470, 401, 25}, QString(), true);
    setPixelFont(statusInfo, 0, false, true);
    userInfo = label(content, "userInfo", {207, 8, 372, 29}, QString(), true);
    setPixelFont(userInfo, 0, true);
    userInfo->setAlignment(Qt::AlignRight | Qt::AlignTop);

    composer = place(new Composer(content, Speller::composerSpeller()), "composer", 20, 413, 559, 46);
    composer->setAcceptRichText(false);
    composer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    composer->setAccessibleName(QStringLiteral("Message to send"));
    sendMessage = place(new QPushButton(QStringLiteral("Send"), content), "sendMessage", 459, 465, 120, 35);
    sendMessage->setDefault(true);
    sendMessage->setEnabled(false);
    newMsgInfo =
        label(content, "newMsgInfo", {406, 33, 173, 19}, QStringLiteral("You have 0 new messages"), false);
    newMsgInfo->setAlignment(Qt::AlignRight | Qt::AlignTop);
    working = place(new BusyIndicator(content), "working", 20, 465, 34, 29);
    working->hide();
    eventDesc = place(new MemberTextView(content), "eventDesc", 21, 414, 559, 84);
    eventDesc->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    eventDesc->setAccessibleName(QStringLiteral("Event description"));
    setPixelFont(eventDesc, 12);
    eventDesc->hide();

    setKeyboardOrder();
    connectControls();
}

void Orvelle::setKeyboardOrder() {
    // Tab follows the reading order, top to bottom and left to right on each tab, rather than the order
    // of creation. Controls on hidden tabs, hidden or disabled are passed over.
    const QList<QWidget*> order = {modePanel,
                                   refreshMailbox,
                                   msgView,
                                   mBox->widget(),
                                   msgDelete,
                                   noteAdd,
                                   messageText,
                                   attachProfile,
                                   attachmentList,
                                   launchWeb,
                                   launchCalendar,
                                   memberView,
                                   memberResults->widget(),
                                   eventList->widget(),
                                   refreshCalendar,
                                   calView,
                                   composer,
                                   eventDesc,
                                   sendMessage};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    // Text areas pass Tab on rather than take it as text, so the keyboard can leave them.
    for (QTextEdit* area : {messageText, composer, static_cast<QTextEdit*>(eventDesc)})
        area->setTabChangesFocus(true);
}

void Orvelle::connectControls() {
    connect(modePanel, &QTabWidget::currentChanged, this, &Orvelle::modePanel_Change);
    connect(msgView, &QComboBox::currentIndexChanged, this, &Orvelle::msgView_Change);
    connect(refreshMailbox, &QToolButton::clicked, this, &Orvelle::refreshMailbox_Action);
    connect(mBox, &ListBox::selectionChanged, this, &Orvelle::mBox_Change);
    connect(mBox, &ListBox::rowDoubleClicked, this, &Orvelle::mBox_DoubleClick);
    connect(mBox, &ListBox::contextMenuRequested, this, &Orvelle::showMailboxMenu);
    connect(launchCalendar, &QToolButton::clicked, this, &Orvelle::launchCalendar_Action);
    connect(thumbnail, &PictureCanvas::doubleClicked, this, &Orvelle::thumbnail_DoubleClick);
    connect(attachProfile, &QToolButton::clicked, this, &Orvelle::attachProfile_Action);
    connect(launchWeb, &QToolButton::clicked, this, &Orvelle::launchWeb_Action);
    connect(msgDelete, &QToolButton::clicked, this, &Orvelle::msgDelete_Action);
    connect(noteAdd, &QToolButton::clicked, this, &Orvelle::noteAdd_Action);
    connect(sendMessage, &QPushButton::clicked, this, &Orvelle::sendMessage_Action);
    connect(memberResults, &ListBox::selectionChanged, this, &Orvelle::memberResults_Change);
    connect(memberResults, &ListBox::rowDoubleClicked, this, &Orvelle::memberResults_DoubleClick);
    connect(memberView, &QComboBox::currentIndexChanged, this, &Orvelle::memberView_Change);
    connect(previewPic, &PictureCanvas::doubleClicked, this, &Orvelle::previewPic_DoubleClick);
    connect(eventList, &ListBox::selectionChanged, this, &Orvelle::eventList_Change);
    connect(refreshCalendar, &QToolButton::clicked, this, &Orvelle::refreshCalendar_Action);
    connect(calView, &QPushButton::clicked, this, &Orvelle::calView_Action);
    connect(msgCheck, &QTimer::timeout, this, &Orvelle::msgCheck_Action);
}
