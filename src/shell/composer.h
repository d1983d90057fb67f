#pragma once

#include <QTextEdit>

class QMenu;
class Speller;
class SpellHighlighter;

// The message composer: a plain text area that checks spelling as the member types. Its context menu
// offers, for a misspelt word, the dictionary's suggestions, "Add to dictionary" and "Ignore".
class Composer : public QTextEdit {
    Q_OBJECT
public:
    Composer(QWidget* parent, Speller* speller);

    SpellHighlighter* spellHighlighter() const { return m_highlighter; }
    // The context menu for a point of the viewport: the spelling entries for the word there, when it is
    // misspelt, above the standard editing entries. The caller owns the menu.
    QMenu* createContextMenu(const QPoint& viewportPosition);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void addSpellingEntries(QMenu* menu, const QTextCursor& at);

    SpellHighlighter* m_highlighter;
};
