/*
 * Shows modal boxes with QMessageBox over the active window or, while recording is on, notes each
 * text instead and answers ask() from a queue of answers. The three globals below hold that state.
 * startRecording() empties both the notes and the queue, while stopRecording() keeps the notes so
 * that shown() can still read them.
 */
#include "ui/messagebox.h"

#include <QApplication>
#include <QMessageBox>
#include <QQueue>

namespace {
bool g_recording = false;
QStringList g_shown;
QQueue<bool> g_answers;
} // namespace

namespace MessageBox {

void show(const QString& text) {
    if (g_recording) {
        g_shown.append(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Orvelle"), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    // Box texts carry what the service and other members wrote: never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool ask(const QString& text) {
    if (g_recording) {
        g_shown.append(text);
        // With nothing queued the answer is Yes, so a test that queues nothing accepts every
        // question.
        return g_answers.isEmpty() ? true : g_answers.dequeue();
    }
    QMessageBox box(QMessageBox::Question, QStringLiteral("Orvelle"), text,
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    // No is the default, so pressing Enter declines.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void startRecording() {
    g_recording = true;
    g_shown.clear();
    g_answers.clear();
}

void stopRecording() {
    g_recording = false;
}
QStringList shown() {
    return g_shown;
}
void clearShown() {
    g_shown.clear();
}
void setNextAnswer(bool yes) {
    g_answers.enqueue(yes);
}

} // namespace MessageBox
