#pragma once

#include <QString>

// The nickname when there is one, else first and last name joined by one space.
QString displayName(const QString& nic, const QString& fname, const QString& lname);
