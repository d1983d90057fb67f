/*
 * Sets up the member-number window through EntryWindow, with its names, captions and geometry. A
 * callback hands the entered number to MembersPart::getProfile.
 */
#include "members/profileentry.h"

#include "members/memberspart.h"

#include <QPushButton>

// The callback keeps a reference to members, so the MembersPart passed in must outlive this
// window.
profileEntry::profileEntry(QWidget* owner, MembersPart& members)
    : EntryWindow(owner,
                  {"profileEntry",
                   "SKEV profile",
                   "Enter the SKEV number",
                   {19, 6, 162, 18},
                   "profileReq",
                   "SKEV number",
                   {56, 28, 88, 25},
                   "getProfile",
                   "Get profile",
                   {56, 63, 88, 20},
                   true},
                  [&members](const QString& number) { members.getProfile(number); })
    , profileReq(m_field)
    , getProfile(m_button) {
    // profileReq and getProfile point at the field and button EntryWindow made; a click runs the
    // request with the typed text.
    connect(getProfile, &QPushButton::clicked, this, &profileEntry::getProfile_Action);
}
