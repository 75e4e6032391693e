#pragma once
// The small logo of the about box that comes alive: it rests in its place for
// five seconds, flies left 10 pixels at a time until it has left the window,
// comes back in from beyond the right edge, glides back to its place and
// rests again, for as long as the window is open.
//
// The canvas moves itself; its QuillonTimer gives the steps and the rests. It
// starts when it first shows (or open() is called) and stops when stop() is
// called or it goes with its window.
#include <QImage>
#include <QWidget>
#include <memory>

class QuillonTimer;

class QuillonCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr int step = 10;
    // Every channel at least this light counts as the artwork's white ground.
    static constexpr int nearWhite = 200;

    explicit QuillonCanvas(QWidget* parent);
    ~QuillonCanvas() override;

    // Takes its place as the place of rest, prepares the picture and starts
    // the clock; once only.
    void open();
    // Releases the clock: no step follows.
    void stop();
    // One step of the flight.
    using QWidget::move;
    void move();

    // The picture shown: the artwork on white, every near-white pixel made
    // clear so the window's face shows through.
    static QImage preparePicture(const QImage& artwork, QSize size);
    // Where the logo comes back in: the first left position not below the
    // window's width from which whole steps lead back to the place of rest.
    static int rightmostFor(int windowWidth, int restPos);

    int restPos = 0;
    int rightmostPos = 0;
    std::unique_ptr<QuillonTimer> myTimer;
    QImage picture;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool opened = false;
};
