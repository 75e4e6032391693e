#include "widgets/StandardLabel.h"

// A label shows its text as written: players' names and games' titles come
// from other copies, and "<h1>Zed" is a name, not a heading.
StandardLabel::StandardLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

StandardLabel::StandardLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setText(text);
}

void StandardLabel::setFont() { AppFonts::applyFamily(this, useContent ? AppFonts::contentFont : AppFonts::labelFont); }

void StandardLabel::open() {
    if (opened_) return;
    opened_ = true;
    Q_EMIT opened();
    setFont();
}

void StandardLabel::showEvent(QShowEvent* event) {
    open();
    QLabel::showEvent(event);
}
