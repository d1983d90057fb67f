#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The program's picture file types, made once at start: they tell the image well which dropped files
// it takes.
struct FileType {
    QString name; // type name, as the well registers it
    QStringList extensions;
    QString macType;
    QString macCreator;
};

struct FileTypeSet {
    FileType pJpeg;
    FileType pPng;
};

const FileTypeSet& FileTypes1();

// A file is of a type when its name ends in one of the type's extensions, in any letter case. A file
// system here keeps no type codes, so the name is all there is to go by.
bool isOfType(const QString& fileName, const FileType& type);
