#include "frontend/viewRulesWindow.h"

#include "app/MenuBar1.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/OptionalRules.h"
#include "mapwindow/mapWindow.h"
#include "widgets/CustomButton.h"
#include "widgets/KeyCodes.h"
#include "widgets/StandardCheckbox.h"
#include "widgets/StandardLabel.h"
#include "widgets/SunkenCanvas.h"
#include "widgets/WindowCloseBox.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>

using namespace FrontEndKit;

namespace {
QPointer<viewRulesWindow> thePanel;
}

viewRulesWindow* viewRulesWindow::instance() {
    if (!thePanel) thePanel = new viewRulesWindow;
    return thePanel;
}

viewRulesWindow* viewRulesWindow::existing() { return thePanel; }

viewRulesWindow::viewRulesWindow()
    : QWidget(mapWindow::existing(), Qt::Tool | Qt::FramelessWindowHint),
      dragging(this, [](QPoint at) { return inBorderBand(at, windowWidth, windowHeight); }) {
    setObjectName(QStringLiteral("viewRulesWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(windowWidth, windowHeight);
    MenuBar1::setMenuBarVisible(this, false);
    face = fadedFace(windowWidth, windowHeight);

    // The rules as the game holds them: each explanation follows its own flag.
    const auto& game = BrimholtGlobals::game;
    const bool unlimited = game && game->dontLimitComplexes;
    const bool noEconomic = game && game->noEconVictory;

    dismissBox = new WindowCloseBox(this);
    dismissBox->setGeometry(0, 0, 16, 16);
    dismissBox->setFocusPolicy(Qt::NoFocus);
    canv = panel(this, QRect(30, 75, 370, 181), 40);
    labelField.resize(3);
    labelField[1] = label(this, OptionalRules::reviewExplanation(OptionalRules::unlimitedComplexes, unlimited),
                          QRect(40, 110, 350, 48), 9, Qt::AlignLeft, true);
    labelField[2] = label(this, OptionalRules::reviewExplanation(OptionalRules::noEconomicVictory, noEconomic),
                          QRect(40, 198, 350, 48), 9, Qt::AlignLeft, true);
    unlimitedComplexBox =
        checkbox(this, OptionalRules::caption(OptionalRules::unlimitedComplexes), QRect(40, 85, 220, 20));
    noEconVictoryBox =
        checkbox(this, OptionalRules::caption(OptionalRules::noEconomicVictory), QRect(40, 173, 220, 20));
    for (auto [box, value] : {std::pair{unlimitedComplexBox, unlimited}, std::pair{noEconVictoryBox, noEconomic}}) {
        box->setValue(value);
        box->setEnabled(false);
        box->setFocusPolicy(Qt::NoFocus);
    }
    buttonCanv = panel(this, QRect(165, 271, 100, 40), 20);
    okButton = button(this, QStringLiteral("OK"), QRect(175, 282, 80, 20));
    okButton->providePressableFeedback = true;
    labelField[0] =
        label(this, QStringLiteral("Optional Rules Settings"), QRect(30, 30, 370, 30), 24, Qt::AlignHCenter, false);

    connect(okButton, &CustomButton::opened, this, [this] { okButton->pressableColor = 0xAABEDC; });
    connect(okButton, &CustomButton::action, this, &viewRulesWindow::okButton_Action);
    connect(dismissBox, &CustomButton::action, this, &viewRulesWindow::dismissBox_Action);
    okButton->open();
    dismissBox->open();

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    move(screen.left() + (screen.width() - width()) / 2, screen.top() + (screen.height() - height()) / 2);
}

void viewRulesWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    activateWindow();
    setFocus();
}

void viewRulesWindow::okButton_Action() {
    okButton->status = CustomButton::idle;
    close();
}

void viewRulesWindow::dismissBox_Action() {
    dismissBox->status = CustomButton::idle;
    close();
}

void viewRulesWindow::paintEvent(QPaintEvent*) {
    QPainter g(this);
    g.drawImage(0, 0, face);
}

void viewRulesWindow::keyPressEvent(QKeyEvent* event) {
    event->accept();
    const char16_t code = KeyCodes::codeOf(KeyCodes::keyString(event));
    if (code == KeyCodes::escape) dismissBox->visiblyPress();
    else if (code == KeyCodes::returnKey) okButton->visiblyPress();
    else if (code != 0)
        // The arrows scroll the map behind; the map's handler ignores the rest.
        if (mapWindow* map = mapWindow::existing()) map->handleKeyDown(code);
}

void viewRulesWindow::mousePressEvent(QMouseEvent* event) {
    if (dragging.press(event)) event->accept();
    else event->ignore();
}

void viewRulesWindow::mouseMoveEvent(QMouseEvent* event) {
    if (dragging.drag(event)) return;
    if (mapWindow* map = mapWindow::existing()) menuBarFollowsPointer(map, event);
}

void viewRulesWindow::mouseReleaseEvent(QMouseEvent*) { dragging.release(); }
