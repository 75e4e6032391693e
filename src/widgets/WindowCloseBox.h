#pragma once
// The close box in the top-left corner of floating panels and dialogs: a
// grey square with a two-pixel black frame and an X, dark while pressed. Its
// owner dismisses the window in its handler of action().
#include "widgets/CustomButton.h"

class WindowCloseBox : public CustomButton {
    Q_OBJECT
public:
    using CustomButton::CustomButton;

protected:
    void handlePaint(QPainter& painter) override;
};
