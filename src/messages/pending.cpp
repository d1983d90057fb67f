// Message operations still to come. Each definition here is removed when its real one lands.
#include "shell/orvelle.h"

void Orvelle::mBox_Change() {}
void Orvelle::mBox_DoubleClick() {}
void Orvelle::launchCalendar_Action() {}
void Orvelle::thumbnail_DoubleClick() {}
void Orvelle::attachProfile_Action() {}
void Orvelle::launchWeb_Action() {}
void Orvelle::showMailboxMenu(const QPoint&) {}
bool Orvelle::mBox_ConstructContextualMenu(QMenu*, const QPoint&) { return true; }
bool Orvelle::mBox_ContextualMenuAction(QAction*) { return false; }
void Orvelle::msgDelete_Action() {}
void Orvelle::noteAdd_Action() {}
void Orvelle::sendMessage_Action() {}
