#include "widgets/StandardLabel.h"

StandardLabel::StandardLabel(QWidget* parent) : QLabel(parent) {}

StandardLabel::StandardLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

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
