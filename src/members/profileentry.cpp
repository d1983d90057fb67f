#include "members/profileentry.h"

#include "shell/orvelle.h"

#include <QPushButton>

profileEntry::profileEntry(Orvelle* main)
    : EntryWindow(main,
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
                  [main](const QString& number) { main->getProfile(number); })
    , profileReq(m_field)
    , getProfile(m_button) {
    connect(getProfile, &QPushButton::clicked, this, &profileEntry::getProfile_Action);
}
