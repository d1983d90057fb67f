#include "messages/messagesearch.h"

#include "shell/closekey.h"
#include "shell/orvelle.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

messageSearch::messageSearch(Orvelle* main)
    // Owned by the main window, so it can never outlive the window its search fills.
    : QDialog(main, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
    , m_main(main)
{
    setObjectName(QStringLiteral("messageSearch"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Message Search"));
    setFixedSize(200, 100);
    setModal(false);

    Label1 = new QLabel(QStringLiteral("Enter your search term"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(18, 3, 162, 18);
    Label1->setAlignment(Qt::AlignCenter);

    searchReq = new QLineEdit(this);
    searchReq->setObjectName(QStringLiteral("searchReq"));
    searchReq->setGeometry(55, 25, 88, 25);
    searchReq->setAccessibleName(QStringLiteral("Search term"));
    Label1->setBuddy(searchReq);

    startSearch = new QPushButton(QStringLiteral("Search"), this);
    startSearch->setObjectName(QStringLiteral("startSearch"));
    startSearch->setGeometry(55, 60, 88, 20);
    startSearch->setDefault(true);
    startSearch->setAutoDefault(true);

    new CloseWindowKey(this);
    connect(startSearch, &QPushButton::clicked, this, &messageSearch::startSearch_Action);
}

void messageSearch::startSearch_Action()
{
    QPointer<messageSearch> self(this);
    m_main->doMSGsearch(searchReq->text());
    // The search yields while it waits; the member may have closed this window meanwhile.
    if (self)
        close();
}
