#pragma once

#include <QImage>

// The unread count drawn on the application icon: a red disc 45 x 45 at the top-left corner with the
// number in white, bold, 25 pixels high, on the baseline y = 30; one digit starts at x = 15, more at x = 7.
// A count of 0 or less gives the icon unchanged.
QImage badgedIcon(const QImage& icon, qint32 count);

// The same badge for a tray icon of `size` pixels square: the icon scaled to that size, the badge drawn
// to the same design scaled so its disc spans two thirds of the width, which keeps the number readable
// at the 16 to 24 pixels of a tray.
QImage trayBadgedIcon(const QImage& icon, qint32 count, int size);
