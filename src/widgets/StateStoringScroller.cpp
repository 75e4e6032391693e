/*
 * Emits valueChange() on each value change, then copies value() into oldValue for the next one.
 */
#include "widgets/StateStoringScroller.h"

StateStoringScroller::StateStoringScroller(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {
    connect(this, &QScrollBar::valueChanged, this, [this] {
        Q_EMIT valueChange();
        oldValue = value();
    });
}
