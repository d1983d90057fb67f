#include "service/names.h"

QString displayName(const QString& nic, const QString& fname, const QString& lname)
{
    if (!nic.isEmpty())
        return nic;
    QString name = fname;
    if (!lname.isEmpty()) {
        if (!name.isEmpty())
            name += QLatin1Char(' ');
        name += lname;
    }
    return name;
}
