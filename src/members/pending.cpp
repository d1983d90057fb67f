// Member operations still to come. Each definition here is removed when its real one lands.
#include "shell/orvelle.h"

void Orvelle::getProfile(const QString&) {}
void Orvelle::showMemberList(const QString&) {}
void Orvelle::doSKEVsearch(const QString&) {}
void Orvelle::memberResults_Change() {}
void Orvelle::memberResults_DoubleClick() {}
void Orvelle::memberView_Change() {}
bool Orvelle::_gotoProfile_Action()
{
    memberView->setCurrentIndex(0);
    return true;
}
bool Orvelle::_findMembers_Action() { return true; }
