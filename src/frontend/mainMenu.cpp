#include "frontend/mainMenu.h"

#include "app/App.h"
#include "app/MenuBar1.h"
#include "app/blackBackground.h"
#include "core/PictureResources.h"
#include "game/GameInstance.h"
#include "core/Pictures.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace {
QPointer<mainMenu> theWindow;
}

mainMenu* mainMenu::instance() {
    if (!theWindow) theWindow = new mainMenu;
    return theWindow;
}

mainMenu* mainMenu::existing() { return theWindow; }

mainMenu::mainMenu() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("mainMenu"));
    setAttribute(Qt::WA_DeleteOnClose);
    setMouseTracking(true);
    resize(480, 360);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    move(screen.center() - QPoint(width() / 2, height() / 2));
    auto* quit = new QPushButton(QStringLiteral("Quit"), this);
    quit->setObjectName(QStringLiteral("quitButton"));
    quit->setGeometry(width() / 2 - 50, height() - 70, 100, 26);
    connect(quit, &QPushButton::clicked, this, [] { MenuBar1::instance().dispatch(QStringLiteral("FileQuit"), 0); });
    // Until the game set-up window exists: a hot-seat game, both optional
    // rules off, shown in the main game window.
    auto* hotSeat = new QPushButton(QStringLiteral("New Hot-Seat Game"), this);
    hotSeat->setObjectName(QStringLiteral("hotSeatButton"));
    hotSeat->setGeometry(width() / 2 - 80, height() - 104, 160, 26);
    connect(hotSeat, &QPushButton::clicked, this, [this] {
        close();
        BrimholtGlobals::game = std::make_shared<GameInstance>(false);
        BrimholtGlobals::game->initialize();
    });
}

void mainMenu::paintEvent(QPaintEvent*) {
    QImage face(size(), QImage::Format_ARGB32_Premultiplied);
    face.fill(QColor(0xC8C8C8));
    {
        QPainter g(&face);
        BrimholtGlobals::drawFadingEdges(g);
    }
    QPainter g(this);
    g.drawImage(0, 0, face);
    g.drawImage(QRect(width() / 2 - 70, 40, 140, 140), Logo());
    g.setPen(Qt::black);
    QFont font(QStringLiteral("Liberation Serif"));
    font.setPixelSize(30);
    font.setBold(true);
    g.setFont(font);
    g.drawText(QRect(0, 190, width(), 40), Qt::AlignCenter, QStringLiteral("Brimholt"));
    font.setPixelSize(14);
    font.setBold(false);
    g.setFont(font);
    const QString name = App::instance() ? App::instance()->defaultUserName : QString();
    g.drawText(QRect(0, 232, width(), 22), Qt::AlignCenter,
               name.isEmpty() ? QStringLiteral("Welcome") : QStringLiteral("Welcome, ") + name);
}

void mainMenu::mouseMoveEvent(QMouseEvent* event) {
    // The menu bar near the screen's top edge, as over the backdrop.
    const int y = mapToGlobal(event->position().toPoint()).y();
    const int height = QGuiApplication::primaryScreen()->geometry().height();
    const App* app = App::instance();
    MenuBar1::setMenuBarVisible(this, MenuBar1::menuBarWantedAt(y, height, app && app->requireOptionKeyForDock,
                                                                event->modifiers() & Qt::AltModifier));
}
