#pragma once

#include <QImage>

// The unread count drawn on the application icon: a red disc 45 x 45 at the top-left corner with the
// number in white, bold, 25 pixels high, on the baseline y = 30; one digit starts at x = 15, more at x = 7.
// A count of 0 or less gives the icon unchanged.
QImage badgedIcon(const QImage& icon, qint32 count);
