#include "shell/composer.h"

#include "shell/speller.h"
#include "shell/spelling.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>

Composer::Composer(QWidget* parent, Speller* speller)
    : QTextEdit(parent)
    , m_highlighter(new SpellHighlighter(document(), speller)) {
    m_highlighter->setTypingPosition([this] { return hasFocus() ? textCursor().position() : -1; });
    connect(this, &QTextEdit::cursorPositionChanged, m_highlighter, &SpellHighlighter::typingMoved);
}

void Composer::focusInEvent(QFocusEvent* event) {
    // The dictionary loads while the member starts to type.
    if (m_highlighter->speller()) m_highlighter->speller()->load();
    QTextEdit::focusInEvent(event);
}

void Composer::focusOutEvent(QFocusEvent* event) {
    QTextEdit::focusOutEvent(event);
    m_highlighter->typingMoved();
}

QMenu* Composer::createContextMenu(const QPoint& viewportPosition) {
    // The standard menu takes the point in document coordinates (for a link there).
    const QPoint scrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
    QMenu* menu = createStandardContextMenu(viewportPosition + scrolled);
    menu->setObjectName(QStringLiteral("composerMenu"));
    addSpellingEntries(menu, cursorForPosition(viewportPosition));
    return menu;
}

void Composer::contextMenuEvent(QContextMenuEvent* event) {
    // From the keyboard the menu is for the word at the cursor.
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? cursorRect().center() : event->pos();
    QPointer<QMenu> menu = createContextMenu(at);
    menu->exec(event->globalPos());
    delete menu;
}

void Composer::addSpellingEntries(QMenu* menu, const QTextCursor& at) {
    Speller* speller = m_highlighter->speller();
    if (!speller || !speller->isReady()) return;
    const QTextBlock block = at.block();
    const QString text = block.text();
    const Spelling::Range word = Spelling::wordAt(text, at.positionInBlock());
    if (word.length == 0) return;
    const QString misspelt = text.mid(word.start, word.length);
    if (speller->isCorrect(misspelt)) return;

    QAction* first = menu->actions().value(0);
    QList<QAction*> entries;
    const QStringList suggestions = speller->suggestions(misspelt);
    const int from = block.position() + word.start;
    for (const QString& suggestion : suggestions) {
        auto* item = new QAction(suggestion, menu);
        item->setObjectName(QStringLiteral("spellingSuggestion"));
        connect(item, &QAction::triggered, this, [this, from, misspelt, suggestion] {
            QTextCursor replace(document());
            replace.setPosition(from);
            replace.setPosition(from + int(misspelt.size()), QTextCursor::KeepAnchor);
            // The text may have changed under an open menu; only the word still there is replaced.
            if (replace.selectedText() != misspelt) return;
            replace.insertText(suggestion);
        });
        entries.append(item);
    }
    if (suggestions.isEmpty()) {
        auto* none = new QAction(QStringLiteral("No suggestions"), menu);
        none->setObjectName(QStringLiteral("noSuggestions"));
        none->setEnabled(false);
        entries.append(none);
    }
    auto* separator = new QAction(menu);
    separator->setSeparator(true);
    entries.append(separator);
    auto* add = new QAction(QStringLiteral("Add to dictionary"), menu);
    add->setObjectName(QStringLiteral("addToDictionary"));
    connect(add, &QAction::triggered, speller, [speller, misspelt] { speller->addToDictionary(misspelt); });
    entries.append(add);
    auto* ignore = new QAction(QStringLiteral("Ignore"), menu);
    ignore->setObjectName(QStringLiteral("ignoreSpelling"));
    connect(ignore, &QAction::triggered, speller, [speller, misspelt] { speller->ignore(misspelt); });
    entries.append(ignore);
    if (first) {
        auto* last = new QAction(menu);
        last->setSeparator(true);
        entries.append(last);
    }
    menu->insertActions(first, entries);
}
