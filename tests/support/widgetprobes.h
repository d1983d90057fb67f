#pragma once

#include <QComboBox>
#include <QStringList>
#include <QTreeWidget>
#include <QWidget>

// What a list shows, read the way a member reads it.

// The texts of one column of a list, top row first.
inline QStringList columnTexts(const QTreeWidget* list, int column) {
    QStringList cells;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        cells.append(list->topLevelItem(i)->text(column));
    return cells;
}

// The entries of a popup list, first entry first.
inline QStringList comboTexts(const QComboBox* box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts.append(box->itemText(i));
    return texts;
}

// Saves a picture of the widget as <name>.png in the folder ORVELLE_SHOTS names, when it names one.
inline void saveShot(QWidget* widget, const char* name) {
    const QString dir = qEnvironmentVariable("ORVELLE_SHOTS");
    if (!dir.isEmpty())
        widget->grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}
