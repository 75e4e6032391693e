/*
 * Builds a throwaway modal dialog that lists zones and returns the one the player picks. Each
 * static entry point creates a new dialog, fills the list together with its parallel tags vector,
 * and calls run. run centres the dialog, runs the modal loop or the test hook, and reads choice
 * before closing. Selecting a row enables OK and, outside retreat mode, moves the map to that
 * battle; OK stores the row's zone and hides the dialog, while Cancel only hides it and leaves
 * choice empty.
 */
#include "battlewindows/battleChoiceDlog.h"

#include "battlewindows/BattleWindows.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "widgets/CustomButton.h"
#include "widgets/KeyCodes.h"
#include "widgets/StandardLabel.h"
#include "widgets/StandardListbox.h"
#include "world/MapZone.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>

namespace {
// Joins two Latin-1 strings with a newline for the two-line label.
QString twoLines(const char* a, const char* b) {
    return QString::fromLatin1(a) + QLatin1Char('\n') + QString::fromLatin1(b);
}
} // namespace

battleChoiceDlog::battleChoiceDlog()
    : DialogPanel(nullptr, QStringLiteral("battleChoiceDlog"), QSize(windowWidth, windowHeight),
                  FrontEndKit::inTitleStrip) {
    // The list holds the keyboard; a click on the face never takes it away.
    setFocusPolicy(Qt::NoFocus);
    zoneList = new StandardListbox(this);
    zoneList->setGeometry(13, 72, 250, 120);
    zoneList->setHeaderHidden(true);
    zoneList->setColumnCount(1);
    zoneList->setRootIsDecorated(false);
    zoneList->setSelectionMode(QAbstractItemView::SingleSelection);
    zoneList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    zoneList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The list claims only Return, Enter and Escape; every other key stays with the list for
    // navigation.
    zoneList->keyDown = [this](const QString& key) {
        const char16_t code = KeyCodes::codeOf(key);
        if (code != KeyCodes::returnKey && code != KeyCodes::enter && code != KeyCodes::escape) return false;
        handleKey(code);
        return true;
    };
    cancelButton = FrontEndKit::button(this, QStringLiteral("Cancel"), QRect(13, 205, 80, 20));
    okButton = FrontEndKit::button(this, QStringLiteral("OK"), QRect(183, 205, 80, 20));
    // The buttons take their defaults when they open; these win.
    connect(cancelButton, &CustomButton::opened, this, [this] { cancelButton->normalShadowColor = 0x323232; });
    connect(okButton, &CustomButton::opened, this, [this] {
        okButton->normalShadowColor = 0x323232;
        okButton->pressableColor = 0x32C8FA;
        okButton->feedbackColor = 0x78C8FA;
        okButton->disabledColor = 0x787878;
        okButton->disabledTxtColor = 0x000000;
    });
    // Opening applies the defaults and fires opened, so the colour overrides above must already be
    // connected.
    cancelButton->open();
    okButton->open();
    okButton->providePressableFeedback = true;
    // OK stays disabled until a row is selected.
    okButton->setEnabled(false);
    labelField = FrontEndKit::label(this, twoLines("Which battle would you", "like to resolve next?"),
                                    QRect(13, 31, 250, 38), 16, Qt::AlignHCenter, true);
    zoneList->open();
    QFont listFont = zoneList->font();
    listFont.setPixelSize(12);
    zoneList->setFont(listFont);
    connect(zoneList, &StandardListbox::change, this, &battleChoiceDlog::zoneList_Change);
    connect(zoneList, &QTreeWidget::itemDoubleClicked, this, &battleChoiceDlog::zoneList_DoubleClick);
    connect(okButton, &CustomButton::action, this, &battleChoiceDlog::okButton_Action);
    connect(cancelButton, &CustomButton::action, this, &battleChoiceDlog::cancelButton_Action);
}

// tags grows alongside the rows, so row i of the list maps to tags[i]; each fresh dialog is filled
// once.
void battleChoiceDlog::fill(const QVector<std::shared_ptr<MapZone>>& zones) {
    for (const auto& z : zones) {
        zoneList->addRow({z->getName()});
        tags.append(z);
    }
}

std::shared_ptr<MapZone> battleChoiceDlog::run() {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Centred horizontally on the primary screen, a third of the way down.
    move(screen.left() + (screen.width() - width()) / 2, screen.top() + (screen.height() - height()) / 3);
    // The guarded pointer covers the dialog being deleted during the modal run; in that case no
    // zone is returned and nothing is closed.
    const QPointer<battleChoiceDlog> self(this);
    zoneList->setFocus();
    runModal(*this, modalHook);
    std::shared_ptr<MapZone> chosen = self ? self->choice : nullptr;
    if (self) self->close();
    return chosen;
}

// Leaves out the current zone by pointer comparison; with no game running, the list is empty.
std::shared_ptr<MapZone> battleChoiceDlog::chooseBattleZone(const std::shared_ptr<MapZone>& current) {
    auto* dialog = new battleChoiceDlog();
    QVector<std::shared_ptr<MapZone>> zones;
    if (BrimholtGlobals::game)
        for (const auto& z : BrimholtGlobals::game->conflictZones)
            if (z != current) zones.append(z);
    dialog->fill(zones);
    return dialog->run();
}

// Reuses the same dialog with the retreat question; retreat mode keeps the map still while rows
// are selected.
std::shared_ptr<MapZone> battleChoiceDlog::chooseRetreatZone(const QVector<std::shared_ptr<MapZone>>& zones) {
    auto* dialog = new battleChoiceDlog();
    dialog->fill(zones);
    dialog->labelField->setText(twoLines("Where would you like", "to retreat to?"));
    dialog->choosingRetreatZone = true;
    return dialog->run();
}

void battleChoiceDlog::zoneList_Change() {
    const int row = zoneList->listIndex();
    // A cleared or out-of-range selection disables OK again.
    if (row < 0 || row >= tags.size()) {
        okButton->disable();
        return;
    }
    if (!choosingRetreatZone) BattleWindows::showBattleZone(*tags[row]);
    okButton->enable();
}

void battleChoiceDlog::zoneList_DoubleClick() {
    // A double-click goes through the OK button, so the press is shown, and only while a row is
    // selected.
    if (okButton->isEnabled()) okButton->visiblyPress();
}

void battleChoiceDlog::okButton_Action() {
    const int row = zoneList->listIndex();
    // An out-of-range row leaves choice unchanged, which on a fresh dialog means empty.
    if (row >= 0 && row < tags.size()) choice = tags[row];
    hide();
}

void battleChoiceDlog::cancelButton_Action() { hide(); }

void battleChoiceDlog::paintEvent(QPaintEvent*) {
    QPainter g(this);
    FrontEndKit::paintDialogFace(g, width(), height(), QString());
}

void battleChoiceDlog::keyPressEvent(QKeyEvent* event) {
    // Every key is the dialog's.
    event->accept();
    handleKey(KeyCodes::codeOf(KeyCodes::keyString(event)));
}

void battleChoiceDlog::handleKey(char16_t code) {
    if (code == KeyCodes::escape) cancelButton->visiblyPress();
    else if ((code == KeyCodes::returnKey || code == KeyCodes::enter) && okButton->isEnabled()) okButton->visiblyPress();
}
