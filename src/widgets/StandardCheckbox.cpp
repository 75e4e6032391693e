/*
 * A check box that takes the label font when it opens and reports changes through action(), except
 * changes made by setValue().
 */
#include "widgets/StandardCheckbox.h"

StandardCheckbox::StandardCheckbox(QWidget* parent) : StandardCheckbox(QString(), parent) {}

StandardCheckbox::StandardCheckbox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    // Qt raises toggled() for a click and for setChecked() alike.
    connect(this, &QCheckBox::toggled, this, [this] {
        // The flag set by setValue() keeps its own change from reaching the owner.
        if (!tweaking) Q_EMIT action();
    });
}

void StandardCheckbox::open() {
    if (opened_) return;
    opened_ = true;
    // The font comes before opened(), so the owner's handler can still change it.
    setFont();
    Q_EMIT opened();
}

void StandardCheckbox::showEvent(QShowEvent* event) {
    open();
    QCheckBox::showEvent(event);
}

void StandardCheckbox::setFont() { AppFonts::applyFamily(this, AppFonts::labelFont); }

void StandardCheckbox::setValue(bool value) {
    tweaking = true;
    // Setting the state the box already has raises no toggled(), and so no action().
    setChecked(value);
    tweaking = false;
}
