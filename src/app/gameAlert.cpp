/*
 * Builds, lays out and runs the program's modal alerts, and keeps the list of open alerts and a
 * queue of notices held back while one is open. Each entry point calls create(), which adds the
 * alert to openAlerts, then sets the texts, calls configure() and calls runModal(). runModal()
 * blocks until a button or a peer hides the alert, then takes the alert out of the list and
 * schedules its deletion. The caller then reads buttonPushed, which stays cancel unless OK or
 * Don't Save set it. A notify() asked for while an alert is open is queued instead, and queued
 * notices show one at a time once none is open.
 */
#include "app/gameAlert.h"

#include "app/MenuBar1.h"
#include "core/BrimholtGlobals.h"
#include "core/GameMessages.h"
#include "game/AlertDismissal.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "core/PictureResources.h"
#include "core/Pictures.h"
#include "widgets/CustomButton.h"
#include "widgets/FontChanger.h"
#include "widgets/StandardLabel.h"
#include "widgets/WidgetKit.h"
#include "world/CountryObj.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>

namespace {

// The open alerts, the front one last. A question asked while an alert is
// open needs its answer at once, so it gets a window of its own above.
QList<QPointer<gameAlert>> openAlerts;
// Notices asked for while an alert was open, shown when none is.
struct Notice {
    QString message, explanation;
    int icon;
};
// Taken from the front, so notices show in the order they were asked for.
QList<Notice> waitingNotices;

// An alert deleted after runModal leaves a null pointer here, so each function that reads
// openAlerts prunes it first.
void pruneClosed() {
    openAlerts.removeIf([](const QPointer<gameAlert>& a) { return a.isNull(); });
}

// Shows at most one queued notice, and only when no alert is open; that notice's own runModal
// schedules this again while more wait, so the queue drains one alert at a time.
void showWaitingNotices() {
    pruneClosed();
    if (!openAlerts.isEmpty() || waitingNotices.isEmpty()) return;
    const Notice next = waitingNotices.takeFirst();
    gameAlert::notify(next.message, next.explanation, next.icon);
}

// askToSave uses these when its message is empty, in place of both texts passed in.
const QString standardSaveQuestion = QStringLiteral("Do you want to save the current game before leaving it?");
const QString standardSaveExplanation = QStringLiteral("If you don't save, this game will be permanently lost.");

// Paints nothing itself: it hands its painter to the alert's iconSpot_Paint, which reads the
// alert's icon field.
class IconSpot : public QWidget {
public:
    explicit IconSpot(gameAlert* alert) : QWidget(alert), alert(alert) {
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter g(this);
        alert->iconSpot_Paint(g);
    }

private:
    gameAlert* alert;
};

// The height of a text wrapped at a width, in a label's font.
int wrappedHeight(const QFont& font, const QString& text, int width) {
    // The rectangle is 100000 pixels tall so only the width limits the wrapping and the whole
    // height is measured.
    return QFontMetrics(font).boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text).height();
}

// The labels are given these same fonts, so configure() measures text the way the labels draw it.
QFont messageFont() {
    QFont f = AppFonts::font(AppFonts::labelFont, 12);
    f.setBold(true);
    return f;
}

QFont explanationFont() { return AppFonts::font(AppFonts::labelFont, 11); }

} // namespace

// The alert is 450 wide and starts 153 high: buttons at y 120, 20 high, leave 13 pixels below
// them, and configure() keeps that margin when it grows the alert.
gameAlert::gameAlert() : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("gameAlert"));
    setModal(true);
    setFixedWidth(450);
    resize(450, 153);
    // The alert takes the focus while its buttons refuse it, so Return, Enter and Escape reach
    // keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    MenuBar1::setMenuBarVisible(this, false);

    iconSpot = new IconSpot(this);
    // The icon square ends at y 107, the line configure() compares the text's bottom against.
    iconSpot->setGeometry(13, 31, 76, 76);

    auto makeLabel = [this](int top, int height, const QFont& font) {
        auto* label = new StandardLabel(this);
        label->setGeometry(102, top, 335, height);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setTextInteractionFlags(Qt::NoTextInteraction);
        label->setFont(font);
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(p);
        return label;
    };
    // Starting heights of 16 and 14 fit one line each; configure() resizes them to the texts.
    messageField = makeLabel(31, 16, messageFont());
    explanationField = makeLabel(60, 14, explanationFont());

    auto makeButton = [this](const QString& caption, int left, bool visible) {
        auto* button = new CustomButton(caption, this);
        button->setGeometry(left, 120, 70, 20);
        button->setVisible(visible);
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    };
    // Cancel and Don't Save start hidden at the same left spot; askToSave moves Cancel beside OK
    // when it shows both.
    cancelButton = makeButton(QStringLiteral("Cancel"), 13, false);
    okButton = makeButton(QStringLiteral("OK"), 367, true);
    dontSaveButton = makeButton(QStringLiteral("Don't Save"), 13, false);
    okButton->providePressableFeedback = true;

    // The colours are set when each button emits opened; these connections are made before open()
    // is called below.
    connect(cancelButton, &CustomButton::opened, this, [this] { cancelButton->normalShadowColor = 0x323232; });
    connect(okButton, &CustomButton::opened, this, [this] {
        okButton->normalShadowColor = 0x323232;
        okButton->pressableColor = 0x32C8FA;
        okButton->feedbackColor = 0x78C8FA;
    });
    connect(dontSaveButton, &CustomButton::opened, this, [this] { dontSaveButton->normalShadowColor = 0x323232; });
    connect(cancelButton, &CustomButton::action, this, &gameAlert::cancelButton_Action);
    connect(okButton, &CustomButton::action, this, &gameAlert::okButton_Action);
    connect(dontSaveButton, &CustomButton::action, this, &gameAlert::dontSaveButton_Action);
    for (CustomButton* b : {cancelButton, okButton, dontSaveButton}) b->open();
    for (StandardLabel* l : {messageField, explanationField}) l->open();

    // Started only by runModal, and only for an alert whose dismissal is one-sided.
    oneSidedWatch.setInterval(500);
    connect(&oneSidedWatch, &QTimer::timeout, this, &gameAlert::checkOneSided);
}

gameAlert* gameAlert::current() {
    pruneClosed();
    return openAlerts.isEmpty() ? nullptr : openAlerts.last().data();
}

gameAlert* gameAlert::instance() {
    if (gameAlert* open = current()) return open;
    return create();
}

gameAlert* gameAlert::create() {
    auto* alert = new gameAlert;
    openAlerts.append(alert);
    return alert;
}

namespace {

// The most characters an alert shows of one text; beyond, it would run off
// the screen.
constexpr int longestAlertText = 600;
// A run longer than this without a space (a path, a damaged field) gets
// break opportunities, or it would run past the alert's right edge.
constexpr int longestUnbrokenRun = 30;

// A text as the alert shows it: printable (line breaks kept), shortened, and
// breakable within long runs.
QString alertText(const QString& text) {
    QString out;
    int run = 0;
    // Each line is shortened on its own, then joined again with the line breaks it had.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (!out.isEmpty()) out += QLatin1Char('\n');
        for (QChar c : StandardGlobals::printableExcerpt(line, longestAlertText)) {
            out += c;
            // run counts non-space characters since the last space or inserted break; the
            // zero-width space itself is not counted.
            run = c.isSpace() ? 0 : run + 1;
            // For a/b the run at the slash is 2, so a break follows it; a leading slash, with run
            // 1, gets none. Thirty letters without a space get a break after the thirtieth.
            if (run >= longestUnbrokenRun || (c == QLatin1Char('/') && run > 1)) {
                out += QChar(0x200B); // zero-width space
                run = 0;
            }
        }
        // Runs do not carry over from one line to the next.
        run = 0;
        // Checked after each whole line: once the text passes 600 characters, the remaining lines
        // are dropped.
        if (out.size() > longestAlertText) break;
    }
    return out;
}

} // namespace

void gameAlert::setTexts(const QString& message, const QString& explanation) {
    messageField->setText(alertText(message));
    explanationField->setText(alertText(explanation));
}

void gameAlert::configure() {
    const int h1 = wrappedHeight(messageFont(), messageField->text(), messageField->width());
    // A one-line message measuring 14 pixels becomes 14 + 2 × 1 = 16 tall; two lines, 28, become
    // 32.
    messageField->resize(messageField->width(), static_cast<int>(h1 + 2.0 * (h1 / 14.0)));
    // The explanation always follows 13 pixels below the message, even when empty, because the
    // buttons are placed from its bottom.
    explanationField->move(explanationField->x(), messageField->y() + messageField->height() + 13);
    if (!explanationField->text().isEmpty()) {
        const int h2 = wrappedHeight(explanationFont(), explanationField->text(), explanationField->width());
        // An empty explanation keeps its starting height of 14; a 13-pixel line becomes 14.
        explanationField->resize(explanationField->width(), static_cast<int>(h2 + h2 / 13.0));
    }
    const int iconBottom = iconSpot->y() + iconSpot->height();
    const int textBottom = explanationField->y() + explanationField->height();
    // The alert only grows: a one-line message and explanation end at 60 + 14 = 74, above the
    // icon's 107, so the buttons stay at 120 and the height at 153. Longer text puts the buttons
    // 13 below it and the bottom edge 13 below them.
    if (iconBottom < textBottom) {
        const int top = textBottom + 13;
        for (CustomButton* b : {okButton, cancelButton, dontSaveButton}) b->move(b->x(), top);
        setFixedHeight(top + okButton->height() + 13);
    }
}

void gameAlert::runModal(bool placedByCaller) {
    // Callers that placed the alert themselves pass true; all others are centred on the primary
    // screen.
    if (!placedByCaller) {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        move(screen.center() - QPoint(width() / 2, height() / 2));
    }
    if (oneSidedDismissal) oneSidedWatch.start();
    WidgetKit::beep();
    // With a hook set, the alert is shown and the hook answers it before returning, with no nested
    // loop.
    if (modalHook) {
        show();
        modalHook(*this);
    } else {
        // The loop ends when the alert is hidden, as each button action and dismissedByPeer do.
        exec();
    }
    // Closed by the entry point, which then reads the answer.
    oneSidedWatch.stop();
    hide();
    openAlerts.removeAll(this);
    // deleteLater rather than delete: confirm and askToSave read buttonPushed from the alert after
    // this returns.
    deleteLater();
    // Posted with no delay so the next notice opens from the event loop rather than nested inside
    // this call.
    if (!waitingNotices.isEmpty()) QTimer::singleShot(0, &showWaitingNotices);
}

void gameAlert::notify(const QString& message, const QString& explanation, int icon) {
    if (current()) {
        // A notice needs no answer: it waits until the open alert is closed.
        waitingNotices.append({message, explanation, icon});
        return;
    }
    gameAlert* alert = create();
    alert->setTexts(message, explanation);
    alert->configure();
    // A negative icon draws the logo; any other value picks a power's colour and symbol in
    // iconSpot_Paint.
    alert->icon = icon;
    alert->update();
    alert->runModal(false);
}

// Opens even over another alert. Only OK changes buttonPushed from cancel, so Cancel and Escape
// both answer false.
bool gameAlert::confirm(const QString& message, const QString& explanation) {
    gameAlert* alert = create();
    alert->setTexts(message, explanation);
    alert->configure();
    alert->cancelButton->show();
    alert->runModal(false);
    return alert->buttonPushed == DlgButton::ok;
}

int gameAlert::askToSave(const QString& message, const QString& explanation) {
    gameAlert* alert = create();
    // The standard question drops the explanation passed in, and only it shows Cancel, moved left
    // of OK: 367 − 70 − 13 = 284.
    if (message.isEmpty()) {
        alert->setTexts(standardSaveQuestion, standardSaveExplanation);
        alert->cancelButton->move(alert->okButton->x() - alert->cancelButton->width() - 13, alert->cancelButton->y());
        alert->cancelButton->show();
    } else {
        alert->setTexts(message, explanation);
    }
    alert->configure();
    // Only the caption changes: a press still answers DlgButton::ok.
    alert->okButton->caption = QStringLiteral("Save");
    alert->okButton->update();
    alert->dontSaveButton->show();
    alert->runModal(false);
    return alert->buttonPushed;
}

void gameAlert::announceLostFighterAt(const QString& message, const QString& explanation, int owner,
                                      QPointF fighterCentreOnScreen) {
    const auto& game = BrimholtGlobals::game;
    const bool networked = game && game->networked;
    gameAlert* alert = create();
    // With the alert 450 wide and the fighter at x 800, the left edge is 800 − 30 − 450 = 320.
    alert->move(static_cast<int>(fighterCentreOnScreen.x() - 30 - alert->width()),
                static_cast<int>(fighterCentreOnScreen.y() - alert->height() / 2.0));
    // On a machine that does not control the owner, OK is hidden and Return does nothing until
    // dismissedByPeer hides the alert or releaseOneSidedDismissal shows OK.
    if (networked) {
        alert->oneSidedDismissal = true;
        alert->controllerHere = game->locallyControlled(owner);
        if (!alert->controllerHere) alert->okButton->hide();
    }
    alert->setTexts(message, explanation);
    alert->configure();
    alert->icon = owner;
    alert->update();
    alert->runModal(true);
}

void gameAlert::dismissedByPeer() {
    pruneClosed();
    // Hides only the first matching alert; hiding ends its runModal, which removes and deletes it.
    for (const QPointer<gameAlert>& alert : std::as_const(openAlerts))
        if (alert->oneSidedDismissal && !alert->controllerHere) {
            alert->hide();
            return;
        }
}

void gameAlert::releaseOneSidedDismissal() {
    pruneClosed();
    for (const QPointer<gameAlert>& alert : std::as_const(openAlerts))
        if (alert->oneSidedDismissal) alert->okButton->show();
}

void gameAlert::checkOneSided() {
    // A game that ended no longer waits for anyone's answer.
    if (!BrimholtGlobals::game || BrimholtGlobals::game->status != GS::inProgress) releaseOneSidedDismissal();
}

void gameAlert::okButton_Action() {
    // Set even when the alert then stays open.
    buttonPushed = DlgButton::ok;
    // Only the controller's answer speaks for every machine.
    if (oneSidedDismissal && controllerHere)
        if (const std::shared_ptr<GameInstance> game = BrimholtGlobals::game;
            game && !AlertDismissal::dismiss(*game) && BrimholtGlobals::game == game)
            return;
    // Reached when the alert is not one-sided, is not controlled here, has no game, gets true from
    // dismiss, or the global game changed during that call. The shared_ptr copy keeps the game
    // alive for the call and the comparison.
    hide();
}

void gameAlert::dontSaveButton_Action() {
    buttonPushed = DlgButton::dontSave;
    hide();
}

// buttonPushed stays as it is, cancel unless another button set it.
void gameAlert::cancelButton_Action() { hide(); }

void gameAlert::paintEvent(QPaintEvent*) {
    QPainter g(this);
    const int w = width(), h = height();
    g.fillRect(0, 0, w, h, QColor(0xD2A05F));
    g.fillRect(0, 0, w, titleStripHeight, QColor(0x6E3700));
    g.setPen(Qt::black);
    // Drawn to w − 1 and h − 1 so the right and bottom lines fall inside the widget.
    g.drawRect(0, 0, w - 1, h - 1);
    g.drawLine(0, titleStripHeight, w, titleStripHeight);
}

void gameAlert::iconSpot_Paint(QPainter& g) {
    const int w = iconSpot->width(), h = iconSpot->height();
    if (icon < 0) {
        // The alert that tells of missing pictures may have no logo to draw.
        if (const QImage& logo = Logo(); !logo.isNull()) g.drawImage(QRect(0, 0, w, h), logo);
        return;
    }
    g.fillRect(0, 0, w, h, QColor(BrimholtGlobals::country(icon)->mapColor));
    // A two-pixel shadow along the bottom and the right edge.
    g.fillRect(0, h - 2, w, 2, QColor(0x323232));
    g.fillRect(w - 2, 0, 2, h, QColor(0x323232));
    g.drawImage(2, 2, BrimholtGlobals::nationalSymbol(icon, 70));
}

void gameAlert::keyPressEvent(QKeyEvent* event) {
    // Every key is the alert's: typing reaches no other window.
    event->accept();
    const int key = event->key();
    // isVisibleTo(this) lets a hidden button take no key: Return does nothing where OK is hidden,
    // and Escape does nothing on a notice.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && okButton->isVisibleTo(this)) okButton->visiblyPress();
    else if (key == Qt::Key_Escape && cancelButton->isVisibleTo(this)) cancelButton->visiblyPress();
}

void gameAlert::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // Only a press in the 18-pixel title strip starts a drag; other presses set the offsets to -1
    // and are passed on.
    if (p.y() <= titleStripHeight) {
        xOffset = p.x();
        yOffset = p.y();
        event->accept();
    } else {
        xOffset = yOffset = -1;
        event->ignore();
    }
}

void gameAlert::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || yOffset < 0) return;
    const QPoint p = event->position().toPoint();
    // Keeps the grabbed point under the pointer: grabbed at (100, 5) with the pointer now at (110,
    // 8), the alert moves 10 right and 3 down.
    move(x() + p.x() - xOffset, y() + p.y() - yOffset);
}
