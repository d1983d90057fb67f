// Calendar operations still to come. Each definition here is removed when its real one lands.
#include "shell/orvelle.h"

void Orvelle::getSKEVcalendar() {}
void Orvelle::eventList_Change() {}
void Orvelle::refreshCalendar_Action() {}
void Orvelle::calView_Action() {}
