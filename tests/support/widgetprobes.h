#pragma once

#include "ui/listbox.h"

#include <QComboBox>
#include <QHeaderView>
#include <QStringList>
#include <QTest>
#include <QWidget>

// What a list shows, read the way a member reads it.

// The texts of one column of a list, top row first.
inline QStringList columnTexts(const ListBox* list, int column) {
    return list->columnTexts(column);
}

// The values of one field that rows keep unseen (the message id of a mailbox row), top row first.
inline QStringList valueTexts(const ListBox* list, int field) {
    return list->values(field);
}

// Clicks a column heading of a list, as the member does to sort it.
inline void clickHeading(const ListBox* list, int column) {
    QHeaderView* heading = list->header();
    QTest::mouseClick(heading->viewport(), Qt::LeftButton, {},
                      QPoint(heading->sectionViewportPosition(column) + heading->sectionSize(column) / 2,
                             heading->height() / 2));
}

// Clicks a row of a list, as the member does to choose it.
inline void clickRow(const ListBox* list, int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(row).center());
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
