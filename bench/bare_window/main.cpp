// The yardsticks of what a player sees: a bare Qt Widgets program that shows
// one window and ends when it is exposed; with --stay it stays open, the
// yardstick of memory; with --repaint it covers the screen from its top left
// corner and, at each click, fills the whole window with the other of two
// colours, the yardstick of a click answered by a full-window repaint.
#include "../FirstWindow.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <cstring>

namespace {

class RepaintedWhole : public QWidget {
protected:
    void mousePressEvent(QMouseEvent*) override {
        dark = !dark;
        update();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter g(this);
        g.fillRect(rect(), dark ? QColor(40, 40, 90) : QColor(200, 200, 160));
    }

private:
    bool dark = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const char* mode = argc < 2 ? "" : argv[1];
    if (std::strcmp(mode, "--repaint") == 0) {
        RepaintedWhole window;
        window.setWindowFlags(Qt::FramelessWindowHint);
        window.setGeometry(QRect(QPoint(0, 0), window.screen()->size()));
        window.show();
        return app.exec();
    }
    if (std::strcmp(mode, "--stay") != 0) FirstWindow::exitWhenExposed(app);
    QWidget window;
    window.resize(640, 480);
    window.show();
    return app.exec();
}
