#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

// The body of a reply sent with "Content-Encoding: gzip", inflated: one gzip member or several in a row.
// No value when the data is not whole gzip data, or would inflate to more than maxSize bytes.
std::optional<QByteArray> gunzip(QByteArrayView data, qsizetype maxSize);
