#include "attacks/unitActionDlog.h"

#include "app/WindowList.h"
#include "attacks/SpecialAttackPlacement.h"
#include "battlewindows/RollSurface.h"
#include "core/BrimholtGlobals.h"
#include "core/Pictures.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "mapwindow/MapWindowCanvas.h"
#include "mapwindow/mapWindow.h"
#include "pieces/AirUnit.h"
#include "pieces/AntiAircraft.h"
#include "pieces/IndustrialComplex.h"
#include "widgets/CustomButton.h"
#include "widgets/FontChanger.h"
#include "widgets/StandardLabel.h"
#include "world/MapZone.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>

namespace {

QPointer<unitActionDlog> openDialog;

// The brown strip behind the headline and the result line.
class HeaderCanvas : public QWidget {
public:
    explicit HeaderCanvas(unitActionDlog* owner) : QWidget(owner), owner(owner) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter g(this);
        owner->headerCanvas_Paint(g);
    }

private:
    unitActionDlog* owner;
};

StandardLabel* makeLabel(QWidget* parent, QRect windowRect, QPoint parentOrigin, int pixelSize, bool bold,
                         Qt::Alignment alignment, bool wrap) {
    auto* label = new StandardLabel(parent);
    label->setGeometry(windowRect.translated(-parentOrigin));
    QFont font = AppFonts::font(AppFonts::contentFont, pixelSize);
    font.setBold(bold);
    label->setFont(font);
    label->setAlignment(alignment);
    label->setWordWrap(wrap);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    // An empty label shows nothing: the headline wraps under the result line.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setAutoFillBackground(false);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(p);
    QObject::connect(label, &StandardLabel::opened, label, [label] { label->useContent = true; });
    return label;
}

} // namespace

unitActionDlog::unitActionDlog(const std::shared_ptr<SpecialAttack>& attack)
    : DialogPanel(nullptr, QStringLiteral("unitActionDlog"), QSize(400, 240),
                  // The band follows the height the headline gives the dialog.
                  [this](QPoint at) { return FrontEndKit::inBorderBand(at, width(), height()); }),
      myAttack(attack) {
    purpose = attack->purpose;

    okButton = new CustomButton(QStringLiteral("OK"), this);
    okButton->setGeometry(160, 195, 80, 20);
    okButton->setFocusPolicy(Qt::NoFocus);
    okButton->providePressableFeedback = true;
    okButton->hide();
    connect(okButton, &CustomButton::opened, this, [this] {
        okButton->normalShadowColor = 0x000000;
        okButton->pressedShadowColor = 0x000000;
        okButton->pressableColor = 0xAABEDC;
    });
    connect(okButton, &CustomButton::action, this, &unitActionDlog::okButton_Action);
    // Every key is the dialog's and none reaches the map; Escape does nothing.
    returnButton = okButton;

    rollArea = new RollSurface(this);
    rollArea->setGeometry(25, 85, 350, 100);
    // The dice wait unseen through the first pause.
    rollArea->dontShowDiceImmediately = true;
    connect(rollArea, &RollSurface::doneRolling, this, &unitActionDlog::rollArea_DoneRolling);

    headerCanvas = new HeaderCanvas(this);
    headerCanvas->setGeometry(25, 25, 350, 50);
    field = makeLabel(headerCanvas, {30, 30, 340, 38}, headerCanvas->pos(), 14, true,
                      Qt::AlignHCenter | Qt::AlignTop, true);
    resultField = makeLabel(headerCanvas, {30, 54, 340, 16}, headerCanvas->pos(), 12, false,
                            Qt::AlignHCenter | Qt::AlignTop, false);

    // Running from the dialog's making: its first shot ends the set-up stage.
    pauseTimer = new QTimer(this);
    pauseTimer->setSingleShot(true);
    pauseTimer->setInterval(pauseMs);
    connect(pauseTimer, &QTimer::timeout, this, &unitActionDlog::pauseTimer_Action);
    pauseTimer->start();
}

unitActionDlog* unitActionDlog::existing() { return openDialog.data(); }

unitActionDlog* unitActionDlog::showAttack(const std::shared_ptr<SpecialAttack>& attack) {
    auto* dialog = new unitActionDlog(attack);
    openDialog = dialog;
    dialog->configure();
    dialog->position();
    dialog->drawBackdrop();
    dialog->rollArea->dice = attack->dice;
    dialog->okButton->open();
    dialog->field->open();
    dialog->resultField->open();
    WindowList::instance().show(dialog);
    return dialog;
}

void unitActionDlog::closeDropped() {
    if (unitActionDlog* dialog = existing()) {
        openDialog = nullptr;
        dialog->closed = true;
        dialog->pauseTimer->stop();
        dialog->close();
    }
}

// --- Layout, place and face

void unitActionDlog::configure() {
    field->setText(myAttack->headline);
    switch (purpose) {
    case SpecialAttackKind::aaFire: {
        // The long headline runs on with its outcome after the dots.
        field->move(field->x(), field->y() + 1);
        field->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QFont plain = field->font();
        plain.setBold(false);
        field->setFont(plain);
        break;
    }
    case SpecialAttackKind::bombingRaid: field->resize(field->width(), 19); break;
    case SpecialAttackKind::rocketAttack: {
        // The headline's second line pushes everything below it down.
        constexpr int line = 19;
        resultField->move(resultField->x(), resultField->y() + line);
        headerCanvas->resize(headerCanvas->width(), headerCanvas->height() + line);
        rollArea->move(rollArea->x(), rollArea->y() + line);
        okButton->move(okButton->x(), okButton->y() + line);
        setFixedSize(width(), height() + line);
        break;
    }
    }
}

void unitActionDlog::position() {
    using namespace SpecialAttackPlacement;
    mapWindow* w = mapWindow::existing();
    if (!w) {
        move(QGuiApplication::primaryScreen()->geometry().center() - QPoint(width() / 2, height() / 2));
        return;
    }
    const bool local = BrimholtGlobals::game && BrimholtGlobals::game->turnIsLocal();
    const auto& target = myAttack->target;
    auto canvas = [w](QPointF mapPoint) { return w->convertToCanvCoords(mapPoint); };
    // The attacked complex, brought into view on the copies that watch.
    auto complexSpot = [&]() -> QPointF {
        if (!target->complex) return canvas(target->basePoint[BrimholtGlobals::mapSize]);
        if (!local) w->centerMapOn(*target->complex);
        return canvas(target->complex->area.midPoint());
    };
    Spot spot;
    const int originX = w->mapCanvas->mapToGlobal(QPoint(0, 0)).x();
    switch (purpose) {
    case SpecialAttackKind::aaFire: spot.point = canvas(target->basePoint[BrimholtGlobals::mapSize]); break;
    case SpecialAttackKind::bombingRaid: {
        const QPointF complex = complexSpot();
        spot = raidSpot(complex, canvas(myAttack->attacker->area.midPoint()), width(), originX);
        break;
    }
    case SpecialAttackKind::rocketAttack:
        spot.point = local ? canvas(myAttack->attacker->area.midPoint()) : complexSpot();
        break;
    }
    // Read after any centring: the canvas does not move, the map does.
    move(topLeft(spot, size(), w->mapCanvas->mapToGlobal(QPoint(0, 0))));
}

void unitActionDlog::drawBackdrop() {
    face = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    QPainter g(&face);
    BrimholtGlobals::drawCombatWindowBackground(g);
    g.end();
    update();
}

void unitActionDlog::headerCanvas_Paint(QPainter& g) {
    const int w = headerCanvas->width(), h = headerCanvas->height();
    g.fillRect(0, 0, w, h, QColor(0x6E3700));
    g.setPen(QColor(0x323232));
    g.drawLine(0, h - 1, w - 1, h - 1);
    g.drawLine(w - 1, 0, w - 1, h - 1);
}

// --- The stages

void unitActionDlog::pauseTimer_Action() { advance(); }

void unitActionDlog::rollArea_DoneRolling() { advance(); }

void unitActionDlog::advance() {
    if (closed) return;
    SpecialAttackWait wait;
    try {
        wait = myAttack->next();
    } catch (...) {
        // A stage that failed still lets a held plane go and the next attack run.
        closeFinished();
        throw;
    }
    await(wait);
}

void unitActionDlog::await(SpecialAttackWait wait) {
    field->setText(myAttack->headline);
    resultField->setText(myAttack->resultLine);
    switch (wait) {
    case SpecialAttackWait::pause: pauseTimer->start(); break;
    case SpecialAttackWait::roll: rollArea->animateDiceRoll(false); break;
    case SpecialAttackWait::rollKeepingBlocker: rollArea->animateDiceRoll(true); break;
    case SpecialAttackWait::okButton:
        okButton->show();
        // Put aside meanwhile, it comes back for the player's answer.
        if (!isVisible()) WindowList::instance().show(this);
        break;
    case SpecialAttackWait::nothing: closeFinished(); break;
    }
}

void unitActionDlog::okButton_Action() { hide(); }

void unitActionDlog::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // Hidden while it waits for OK: the player (or the game) has answered.
    if (!closed && myAttack->waitingFor == SpecialAttackWait::okButton) closeFinished();
}

void unitActionDlog::closeFinished() {
    if (closed) return;
    closed = true;
    if (openDialog == this) openDialog = nullptr;
    pauseTimer->stop();
    const auto attack = myAttack;
    close();
    attack->finish();
}

void unitActionDlog::closeEvent(QCloseEvent* event) {
    // Closed before its attack was over: the attack still runs to its end,
    // so a plane under fire is never left in the air.
    if (!closed) {
        closed = true;
        if (openDialog == this) openDialog = nullptr;
        pauseTimer->stop();
        if (!myAttack->finished() && !myAttack->abandoned()) myAttack->runToEnd();
    }
    // Not the dialog's own closing, which would ask reject() and stay open.
    event->accept();
}
