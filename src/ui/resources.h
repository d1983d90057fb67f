#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <functional>

// Pictures and sounds compiled into the program, loaded by file name on first use and kept.
namespace Resources {

// The folder of Qt's resource system that holds them (":/orvelle").
QString folder();
// The program's icon where the install put it, relative to the program; empty when it is not there.
QString installedIconFile();

// A picture that fails to load is not kept, so the next request tries again. Above a device pixel ratio
// of 1 the picture drawn at twice the size ("name@2x.png") is taken, at the ratio given, so it is drawn
// one to one on the screen's pixels; the ratio is the application's highest unless given.
QPixmap picture(const QString& name);
QPixmap picture(const QString& name, qreal devicePixelRatio);
// The picture at 1x, with its twice-size copy for the icon engine to choose from.
QIcon icon(const QString& name);

// A sound is loaded at most once, whether or not that worked; nullptr when it did not.
struct Sound;
Sound* sound(const QString& name);
void playSound(const QString& name);

// Tests observe sounds here instead of playing them (a machine without audio never finishes playing).
void setSoundPlayerForTesting(std::function<void(const QString&)> player);

} // namespace Resources
