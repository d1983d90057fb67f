#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// Request fields of one service operation, by name. The service reads them by name, so order is free.
using Fields = QMap<QString, QString>;

// application/x-www-form-urlencoded as the service decodes it: space as "+", and "+", "&", "=", "%"
// and every byte outside unreserved ASCII percent-encoded from UTF-8.
QByteArray formEncode(const QString& text);
QByteArray encodeForm(const Fields& fields);
