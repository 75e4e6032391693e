#pragma once
// The recessed panel windows group their controls on: a light grey face
// with a dark edge along the top and left, square or rounded. The owner
// draws over the face through paint(), and hears the mouse through the
// mouse signals. Radio buttons placed on it report their choice to it.
#include "widgets/ButtonManager.h"

#include <QPointer>
#include <QWidget>

class QPainter;

class SunkenCanvas : public QWidget, public ButtonManager {
    Q_OBJECT
public:
    explicit SunkenCanvas(QWidget* parent = nullptr);

    // Opens the panel if its window has not shown it yet; once only.
    void open();

    void recordAsSelected(StandardRadioButton* button) override;
    StandardRadioButton* getSelectedButton() const override;

    int arcWidthHeight = 0;
    bool rounded = false;

Q_SIGNALS:
    void opened();
    // After the face is drawn, with the pen black.
    void paint(QPainter& painter);
    void mouseDown(QMouseEvent* event);
    void mouseDrag(QMouseEvent* event);
    void mouseUp(QMouseEvent* event);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Guarded: a chosen button deleted with its row reads as none.
    QPointer<StandardRadioButton> selectedButton;
    bool opened_ = false;
};
