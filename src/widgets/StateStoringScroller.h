#pragma once
// A scroll bar that remembers its previous value: while the owner's handler
// of valueChange() runs, oldValue is the value before this change; at all
// other times it is the current value (0 before the first change, whatever
// the starting value).
#include <QScrollBar>

class StateStoringScroller : public QScrollBar {
    Q_OBJECT
public:
    explicit StateStoringScroller(Qt::Orientation orientation, QWidget* parent = nullptr);

    int oldValue = 0;

Q_SIGNALS:
    // The owner reads oldValue and value().
    void valueChange();
};
