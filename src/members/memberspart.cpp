/*
 * Wires the part to its controls and runs the members menu commands. The constructor connects list
 * selection, double clicks, the view combo and the preview picture to their handlers. Menu actions
 * either open an entry window kept in a QPointer slot, or set memberView, whose index change runs
 * memberView_Change and so the fetch.
 */
#include "members/memberspart.h"

#include "members/profileentry.h"
#include "members/searchentry.h"
#include "ui/listbox.h"
#include "ui/widgets.h"

#include <QComboBox>

MembersPart::MembersPart(const PartContext& context, const Controls& controls, Window window, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_controls(controls)
    , m_window(std::move(window)) {
    connect(m_controls.memberResults, &ListBox::selectionChanged, this, &MembersPart::memberResults_Change);
    connect(m_controls.memberResults, &ListBox::rowDoubleClicked, this,
            &MembersPart::memberResults_DoubleClick);
    connect(m_controls.memberView, &QComboBox::currentIndexChanged, this, &MembersPart::memberView_Change);
    connect(m_controls.previewPic, &PictureCanvas::doubleClicked, this, &MembersPart::previewPic_DoubleClick);
}

// A QPointer slot turns null once its window is destroyed, so a deleted window is made again on
// the next call. The window gets *this, so it is built around this part.
template <class W> void MembersPart::showEntryWindow(QPointer<W>& slot) {
    if (!slot) slot = new W(m_context.window, *this);
    showInFront(slot);
}

bool MembersPart::_gotoProfile_Action() {
    // Choosing the Search view puts up the hint about entering a profile number behind the entry
    // window.
    m_controls.memberView->setCurrentIndex(viewIndex(MemberView::Search));
    showEntryWindow(m_profileEntryWindow);
    return true;
}

bool MembersPart::_findMembers_Action() {
    showEntryWindow(m_searchEntryWindow);
    return true;
}

// Choosing the list shown already fetches it again, as the command asks for the list as it is now.
bool MembersPart::_membersOnline_Action() {
    // currentIndexChanged fires only when the index actually changes, so the handler is called
    // directly when Online is already chosen; otherwise setting the index runs it.
    if (memberViewAt(m_controls.memberView->currentIndex()) == MemberView::Online) memberView_Change();
    m_controls.memberView->setCurrentIndex(viewIndex(MemberView::Online));
    return true;
}

bool MembersPart::_myVisitors_Action() {
    if (memberViewAt(m_controls.memberView->currentIndex()) == MemberView::Visitors) memberView_Change();
    m_controls.memberView->setCurrentIndex(viewIndex(MemberView::Visitors));
    return true;
}
