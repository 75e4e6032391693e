#pragma once
// A small square button showing a minus bar, or a plus cross when isPlusBox
// is set; it looks the same enabled or not. Its side must be odd and its
// width equal to its height, so that the bars sit exactly in the middle.
#include "widgets/CustomButton.h"

class PlusOrMinusBox : public CustomButton {
    Q_OBJECT
public:
    using CustomButton::CustomButton;

    bool isPlusBox = false;

    static const QString badSizeMessage;

protected:
    void handlePaint(QPainter& painter) override;
    void handleOpen() override;
};
