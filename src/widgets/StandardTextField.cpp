/*
 * A line edit that, on first show, takes the content font and then emits opened(). Keys pass
 * through keyPressEvent in turn: editing shortcuts, the Command test, the refused strings,
 * keyDown, then QLineEdit. Every text change reaches textChanged_, which strips the refused
 * strings before it emits textChange(). The cleaning flag keeps the cleaner's own setText from
 * emitting again.
 */
#include "widgets/StandardTextField.h"

#include "widgets/KeyCodes.h"
#include "widgets/WidgetKit.h"

#include <QKeyEvent>

StandardTextField::StandardTextField(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textChanged, this, &StandardTextField::textChanged_);
}

void StandardTextField::open() {
    if (opened_) return;
    opened_ = true;
    setFont();
    Q_EMIT opened();
}

void StandardTextField::showEvent(QShowEvent* event) {
    open();
    QLineEdit::showEvent(event);
}

void StandardTextField::setFont() { AppFonts::applyFamily(this, AppFonts::contentFont); }

void StandardTextField::keyPressEvent(QKeyEvent* event) {
    // The editing commands are the menu's; in a field they stay the field's.
    static const QKeySequence::StandardKey editing[] = {QKeySequence::Cut,  QKeySequence::Copy,
                                                        QKeySequence::Paste, QKeySequence::SelectAll,
                                                        QKeySequence::Undo, QKeySequence::Redo};
    // These reach QLineEdit before any other test, so neither the Command test, disallowed nor
    // keyDown can stop them.
    for (auto command : editing)
        if (event->matches(command)) return QLineEdit::keyPressEvent(event);
    if (KeyCodes::commandHeld(event->modifiers())) return event->accept();
    const QString key = KeyCodes::keyString(event);
    if (key.isEmpty()) return QLineEdit::keyPressEvent(event);
    for (const QString& refused : disallowed) {
        // A keystroke matches only an entry equal to that one key; longer entries are caught by
        // the cleaning after the change.
        if (key.compare(refused, Qt::CaseInsensitive) == 0) {
            WidgetKit::beep();
            return event->accept();
        }
    }
    if (keyDown && keyDown(key)) return event->accept();
    QLineEdit::keyPressEvent(event);
}

void StandardTextField::textChanged_() {
    // Cleaning sets the text again; that change is part of this one.
    if (cleaning) return;
    removeIllegalCharacters();
    Q_EMIT textChange();
}

void StandardTextField::removeIllegalCharacters() {
    // The selection or cursor is read before setText moves it.
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int length = hasSelectedText() ? static_cast<int>(selectedText().size()) : 0;
    QString cleaned = text();
    int removed = 0;
    for (int i = 0; i < disallowed.size(); ++i) {
        const QString& entry = disallowed.at(i);
        if (entry.isEmpty()) continue; // would never end
        // Counts each occurrence removed: with disallowed {"ab"}, "xaby" becomes "xy" and removed
        // is 1.
        for (qsizetype at; (at = cleaned.indexOf(entry, 0, Qt::CaseInsensitive)) >= 0; ++removed)
            cleaned.remove(at, entry.size());
    }
    // Clean text is left alone: no setText and no beep.
    if (removed == 0) return;
    // A removal can bring an earlier entry together again: clean until none is left.
    for (bool again = true; again;) {
        again = false;
        // Trace with {"ab", "c"} on "acb": the first pass finds no "ab" and removes "c", leaving
        // "ab"; this loop then removes "ab", and removed is 2.
        for (const QString& entry : disallowed) {
            if (entry.isEmpty()) continue;
            if (const qsizetype at = cleaned.indexOf(entry, 0, Qt::CaseInsensitive); at >= 0) {
                cleaned.remove(at, entry.size());
                ++removed;
                again = true;
            }
        }
    }
    // The outer textChanged_ emits textChange() once, after this.
    cleaning = true;
    setText(cleaned);
    cleaning = false;
    // The selection moves back by what was removed, and never leaves the text.
    const int size = static_cast<int>(cleaned.size());
    // removed counts occurrences, not characters: a cursor at 5 after one removal goes to 4,
    // clamped to 0..size.
    if (length != 0) {
        const int from = std::clamp(start, 0, size);
        setSelection(from, std::clamp(length - removed, 0, size - from));
    } else {
        setCursorPosition(std::clamp(start - removed, 0, size));
    }
    WidgetKit::beep();
}
