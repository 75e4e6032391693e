#pragma once
// The badge of one weapons advance: a tab with a half-round left end and a
// straight right end, the advance's number in a red circle at the left, and
// its name on a label laid over the right part.
//
// Large badges (225 x 70) are the six rows of the research window, filled
// with the colour of the power on turn when it holds the advance and white
// otherwise; small ones (105 x 35) show the advances each power holds in the
// overview, always white. Where it paints nothing the panel behind shows.
#include <QWidget>

class QLabel;
class QPainter;

class advanceMarker : public QWidget {
    Q_OBJECT
public:
    explicit advanceMarker(QWidget* parent = nullptr);

    static constexpr int largeWidth = 225;
    static constexpr int largeHeight = 70;
    static constexpr int smallWidth = 105;
    static constexpr int smallHeight = 35;

    // Makes this a small badge of the advance (Weaps) at left, top of its
    // parent, and lays the label over it with the advance's name: the label
    // becomes the badge's child, 5 pixels inside its right edge and centred
    // on its height (Rockets, one word, on a label of half the height).
    void setup(int advance, int left, int top, QLabel* label);

    // The circle of the number: its diameter is always odd and it sits one
    // pixel nearer the corner where the space beside it cannot be halved.
    static int circleDiameter(int height);
    static int circleOffset(int height);

    int ID = 0; // Weaps; 0 until set
    bool smallVersion = false;

protected:
    void paintEvent(QPaintEvent* event) override;
};
