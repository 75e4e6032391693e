#pragma once
// The program's own push button: a flat face with a two-pixel shadow along
// two edges and a centred caption, in five looks (normal, hover, pressed,
// current, disabled). It follows the mouse itself and tells its owner through
// action(). Keyboard equivalents press it with visiblyPress(); code that acts
// for the button without showing it calls press().
// An owner that must refuse the player's presses for a moment, without
// greying the button out, sets mayPress.
#include "widgets/FontChanger.h"

#include <QRgb>
#include <QVariant>
#include <QWidget>
#include <functional>

class QPainter;

class CustomButton : public QWidget, public FontChanger {
    Q_OBJECT
public:
    // status: idle, held down by the mouse, fired or shown pressed.
    enum Status : int { idle = 0, held = 1, fired = 2 };

    explicit CustomButton(QWidget* parent = nullptr);
    CustomButton(const QString& caption, QWidget* parent = nullptr);

    // Opens the button if its window has not shown it yet; once only. Sets
    // the default colours, the text size 12 and the label font, then emits
    // opened(), where the owner may change any of them.
    void open();
    bool isOpen() const { return opened_; }

    // Emits action() at once; draws nothing, whatever the enabled state.
    virtual void press();
    // Shows the pressed look for a quarter of a second, then emits action().
    virtual void visiblyPress();
    // Asked by a click and by visiblyPress() before they act: false refuses
    // the press, which then fires and shows nothing. press() never asks.
    std::function<bool()> mayPress;
    virtual void enable();
    virtual void disable();
    // The choice in force: drawn in the current look, cannot be pressed.
    virtual void setAsCurrent();
    virtual void updateStatus(bool flag);
    // A new caption, repainted when it differs from the one shown.
    void setCaption(const QString& text);
    using QWidget::setFont;
    void setFont() override;

    QString caption;
    bool mouseOver = false;
    QRgb pressableColor = 0xAAAAAA;
    bool providePressableFeedback = false;
    QRgb feedbackColor = 0x3875D7;
    QRgb textFeedbackColor = 0x0000FF;
    QRgb currentColor = 0x787878;
    QVariant dataValue;
    QString fontName; // the caption's font, by the program's name for it
    int textSize = 12;
    QRgb normalShadowColor = 0x646464;
    QRgb disabledColor = 0xB4B4B4;
    QRgb disabledTxtColor = 0x646464;
    bool isCurrentButton = false;
    int status = idle;
    QRgb pressedColor = 0x787878;
    QRgb pressedShadowColor = 0x323232;

    // The font named by `fontName` at `textSize`, as the caption is drawn.
    QFont captionFont() const;

Q_SIGNALS:
    void action();
    // After the face, shadow and caption; the pen is the caption's colour.
    void paint(QPainter& painter);
    void opened();
    void statusUpdate(bool flag);

protected:
    // Where the face is drawn over by a subclass; by default the owner's turn.
    virtual void handlePaint(QPainter& painter) { Q_EMIT paint(painter); }
    // The end of the opening; by default the owner's turn.
    virtual void handleOpen() { Q_EMIT opened(); }

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void paintFace(QPainter& painter);
    bool opened_ = false;
};
