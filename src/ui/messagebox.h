#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Modal message boxes. Tests switch on recording: boxes are then noted and answered from a queue
// instead of being shown.
namespace MessageBox {

void show(const QString& text); // OK
bool ask(const QString& text);  // Yes/No with a question icon; true for Yes

void startRecording();
void stopRecording();
QStringList shown(); // texts of the boxes so far, oldest first
void clearShown();
void setNextAnswer(bool yes); // queued answers for ask(); Yes when the queue is empty

} // namespace MessageBox
