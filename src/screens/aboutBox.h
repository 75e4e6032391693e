#pragma once
// The about box and start-up splash. A plain stand-in: the finished box, with
// its pictures and animated logo, replaces it under the same name.
#include <QWidget>

class QLabel;

class aboutBox : public QWidget {
    Q_OBJECT
public:
    // The one about box, made on first use.
    static aboutBox* instance();
    // Shows the box as the start-up splash, modally, without its close box;
    // returns when it has closed itself or been clicked away.
    static void splash();
    // How long the splash stays; tests shorten it.
    static inline int splashMilliseconds = 4000;

    QWidget* dismissBox = nullptr;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    aboutBox();
};
