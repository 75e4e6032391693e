#include "screens/aboutBox.h"

#include "app/WindowList.h"
#include "app/blackBackground.h"
#include "core/PictureResources.h"
#include "core/Pictures.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {
QPointer<aboutBox> theBox;
}

aboutBox* aboutBox::instance() {
    if (!theBox) theBox = new aboutBox;
    return theBox;
}

aboutBox::aboutBox()
    : QWidget(blackBackground::exists() ? blackBackground::instance() : nullptr,
              Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("aboutBox"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(420, 260);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    move(screen.center() - QPoint(width() / 2, height() / 2));
    auto* close = new QPushButton(QStringLiteral("OK"), this);
    close->setObjectName(QStringLiteral("dismissBox"));
    close->setGeometry(width() - 90, height() - 50, 60, 22);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    dismissBox = close;
}

void aboutBox::splash() {
    aboutBox* box = instance();
    box->dismissBox->hide();
    QPointer<aboutBox> alive(box);
    QEventLoop loop;
    connect(box, &QObject::destroyed, &loop, &QEventLoop::quit);
    QTimer::singleShot(splashMilliseconds, box, &QWidget::close);
    WindowList::instance().show(box);
    loop.exec();
}

void aboutBox::mousePressEvent(QMouseEvent*) {
    if (!dismissBox->isVisible()) close();
}

void aboutBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return) close();
}

void aboutBox::paintEvent(QPaintEvent*) {
    QImage face(size(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter g(&face);
        BrimholtGlobals::drawCombatWindowBackground(g);
    }
    QPainter g(this);
    g.drawImage(0, 0, face);
    const QImage& logo = Logo();
    g.drawImage(QRect(width() / 2 - 60, 40, 120, 120), logo);
    g.setPen(Qt::white);
    QFont font(QStringLiteral("Liberation Serif"));
    font.setPixelSize(28);
    font.setBold(true);
    g.setFont(font);
    g.drawText(QRect(0, 170, width(), 40), Qt::AlignCenter, QStringLiteral("Brimholt"));
    font.setPixelSize(13);
    font.setBold(false);
    g.setFont(font);
    g.drawText(QRect(0, 205, width(), 20), Qt::AlignCenter,
               QStringLiteral("Version ") + QCoreApplication::applicationVersion());
}
