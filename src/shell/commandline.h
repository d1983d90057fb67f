#pragma once

#include <QString>
#include <QStringList>

// What the program is asked on its command line: its help, its version, or a run, with the picture files
// a file manager hands it through the launcher entry ("Open with Orvelle").
struct CommandLine {
    enum Kind { Run, Help, Version, Error };
    Kind kind = Run;
    QString text;      // Help: the help text; Version: the version line; Error: what is wrong
    QStringList files; // Run: the files as absolute paths, in the order given

    // `arguments` start with the program's own name. Help and the version win over any error, so they
    // can be answered before the application object has taken out the options of its own.
    static CommandLine read(const QStringList& arguments);
    // The arguments of main(), decoded as the application object decodes them.
    static QStringList arguments(int argc, char** argv);
};
