/*
 * A radio button that, on first show, takes the label font and then emits opened(). Each time it
 * becomes checked, it records itself with a ButtonManager parent and emits action() unless
 * setValue() is checking it. Becoming unchecked does nothing.
 */
#include "widgets/StandardRadioButton.h"

#include "widgets/ButtonManager.h"

StandardRadioButton::StandardRadioButton(QWidget* parent) : StandardRadioButton(QString(), parent) {}

StandardRadioButton::StandardRadioButton(const QString& text, QWidget* parent) : QRadioButton(text, parent) {
    // Qt raises toggled() for a click and for setChecked() alike.
    connect(this, &QRadioButton::toggled, this, &StandardRadioButton::chosen);
}

void StandardRadioButton::open() {
    if (opened_) return;
    opened_ = true;
    setFont();
    Q_EMIT opened();
}

void StandardRadioButton::showEvent(QShowEvent* event) {
    open();
    QRadioButton::showEvent(event);
}

void StandardRadioButton::setFont() { AppFonts::applyFamily(this, AppFonts::labelFont); }

void StandardRadioButton::setValue() {
    // The ButtonManager is still told; only action() is held back.
    tweaking = true;
    setChecked(true);
    tweaking = false;
}

void StandardRadioButton::chosen(bool checked) {
    if (!checked) return;
    // With a parent that is no ButtonManager, the cast gives null and nothing is recorded.
    if (auto* manager = dynamic_cast<ButtonManager*>(parentWidget())) manager->recordAsSelected(this);
    if (!tweaking) Q_EMIT action();
}
