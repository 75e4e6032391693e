// The yardstick of start-up: a bare Qt Widgets program that shows one window
// and ends when it is exposed; with --stay it stays open, the yardstick of
// memory.
#include "../FirstWindow.h"

#include <QApplication>
#include <QWidget>
#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2 || std::strcmp(argv[1], "--stay") != 0) FirstWindow::exitWhenExposed(app);
    QWidget window;
    window.resize(640, 480);
    window.show();
    return app.exec();
}
