#include "shell/commandline.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>

CommandLine CommandLine::read(const QStringList& arguments) {
    const QString program =
        arguments.isEmpty() ? QStringLiteral("orvelle") : QFileInfo(arguments.first()).fileName();
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Orvelle, a messenger for the members of SKEV."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows these options and ends."));
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Shows the version and ends."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(
        QStringLiteral("files"),
        QStringLiteral(
            "JPEG or PNG photos to upload. The first that opens as a picture goes to the upload window "
            "once you are signed in. With Orvelle already running, the files go to it."),
        QStringLiteral("[files...]"));
    const bool parsed = parser.parse(arguments);

    CommandLine result;
    if (parser.isSet(help)) {
        result.kind = Help;
        // The parser names the program only through an application object, which this runs without.
        result.text =
            parser.helpText().replace(QLatin1String("<executable_name>"), program) +
            QStringLiteral("\nQt's own options, such as -platform and -style, are taken as well.\n");
    } else if (parser.isSet(version)) {
        result.kind = Version;
        result.text = QStringLiteral("Orvelle " ORVELLE_VERSION);
    } else if (!parsed) {
        result.kind = Error;
        result.text = parser.errorText();
    } else {
        for (const QString& file : parser.positionalArguments())
            if (!file.isEmpty())
                // A running instance, with its own working folder, may be the one that opens them.
                result.files.append(QFileInfo(file).absoluteFilePath());
    }
    return result;
}

QStringList CommandLine::arguments(int argc, char** argv) {
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list.append(QFile::decodeName(argv[i]));
    return list;
}
