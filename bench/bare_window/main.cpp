// The yardstick of start-up: a bare Qt Widgets program that shows one window
// and ends when it is exposed.
#include "../FirstWindow.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    FirstWindow::exitWhenExposed(app);
    QWidget window;
    window.resize(640, 480);
    window.show();
    return app.exec();
}
