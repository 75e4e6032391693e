/*
 * Tests the game's alert box by setting a hook that is called on each alert once it is on screen,
 * so every test can read the alert's layout and answer it from inside that call. The fixture
 * silences waiting, counts beeps, and afterwards clears every hook, resets the game and user
 * globals and restores any interface a test swapped in. The tests cover the buttons and keys of
 * each kind of alert, how the layout grows with its texts, dragging by the title strip, the icon,
 * the lost-fighter alert in a network game, and queuing when a second alert is asked for.
 */
#include "app/gameAlert.h"

#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "core/GameMessages.h"
#include "core/GameUi.h"
#include "game/GameInstance.h"
#include "game/GamerProfile.h"
#include "game/NetworkingGlobals.h"
#include "world/CountryObj.h"
#include "widgets/CustomButton.h"
#include "widgets/StandardLabel.h"
#include "widgets/WidgetKit.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Answers each alert as it opens; no nested loops, no waiting.
class AlertTest : public ::testing::Test {
protected:
    // Waiting becomes a no-op so the alert never pauses, and each beep is counted; the first test
    // expects exactly one beep for each of its six alerts.
    void SetUp() override {
        WidgetKit::waitHook = [](int) {};
        WidgetKit::beepHook = [this] { ++beeps; };
    }
    // Hooks are cleared before the globals are reset so no later alert calls a lambda that
    // captured this fixture. The saved interface is restored only when a test replaced it, and
    // deletes posted during the test are carried out before the next test starts.
    void TearDown() override {
        gameAlert::modalHook = nullptr;
        WidgetKit::waitHook = nullptr;
        WidgetKit::beepHook = nullptr;
        BrimholtGlobals::game.reset();
        NetworkingGlobals::user.reset();
        if (savedUi) BrimholtGlobals::registerUi(savedUi);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The int is cast back to Qt::Key so callers can pass either a key enum or a plain number.
    static void press(gameAlert& alert, int key) { QTest::keyClick(&alert, Qt::Key(key)); }
    int beeps = 0;
    GameUi* savedUi = nullptr;
};

// Button x positions, the OK button's top, the alert's height, each button's shown state and OK's
// caption, copied inside the hook while the alert is still open.
struct Layout {
    int ok, cancel, dontSave, buttonTop, height;
    bool okShown, cancelShown, dontSaveShown;
    QString okCaption;
};

// A network game in which this machine plays one power, with one other player.
class NetworkGame : public GameInstance {
public:
    // Makes NetworkingGlobals::user the local profile and the first of two players, with the game
    // marked in progress.
    explicit NetworkGame(int mine) : GameInstance(true), mine(mine) {
        status = GS::inProgress;
        NetworkingGlobals::user = std::make_shared<GamerProfile>();
        players = {NetworkingGlobals::user, std::make_shared<GamerProfile>()};
    }
    // Only the power stored in mine counts as played on this machine. The field is public so a
    // test can change it between two alerts.
    bool locallyControlled(int power) const override { return power == mine; }
    int mine;
};

// isVisibleTo(&a) reports whether each button was shown or hidden within the alert, whatever the
// alert's own state on screen.
Layout layoutOf(gameAlert& a) {
    return {a.okButton->x(),           a.cancelButton->x(),          a.dontSaveButton->x(),
            a.okButton->y(),           a.height(),                   a.okButton->isVisibleTo(&a),
            a.cancelButton->isVisibleTo(&a), a.dontSaveButton->isVisibleTo(&a), a.okButton->caption};
}

} // namespace

// Each case opens one kind of alert, and the hook answers it with a single key. Return gives the
// OK answer and Escape the cancel answer. OK always stands at x 367. The plain save question shows
// Cancel at 284 with Don't Save beside it, while a save question with its own message drops
// Cancel.
TEST_F(AlertTest, EachKindShowsItsButtonsAndAnswersItsKeys) {
    struct Case {
        const char* what;
        // notify has no answer, so its lambda returns 0 to fit the table.
        std::function<int()> show; // the answer, as a number
        int key;
        int answer;
        bool cancelShown, dontSaveShown;
        int cancelLeft;
        const char* okCaption;
    };
    const Case cases[] = {
        {"notify, Return", [] { gameAlert::notify("Hello.", "", -1); return 0; }, Qt::Key_Return, 0, false, false, 13, "OK"},
        {"confirm, Return", [] { return int(gameAlert::confirm("Sure?", "")); }, Qt::Key_Return, 1, true, false, 13, "OK"},
        {"confirm, Escape", [] { return int(gameAlert::confirm("Sure?", "")); }, Qt::Key_Escape, 0, true, false, 13, "OK"},
        {"standard save, Return", [] { return gameAlert::askToSave("", ""); }, Qt::Key_Return, DlgButton::ok, true, true, 284, "Save"},
        {"standard save, Escape", [] { return gameAlert::askToSave("", ""); }, Qt::Key_Escape, DlgButton::cancel, true, true, 284, "Save"},
        {"save with a message, Return", [] { return gameAlert::askToSave("Save it?", "Why"); }, Qt::Key_Return, DlgButton::ok, false, true, 13, "Save"},
    };
    // The hook captures c by reference and is set again on every pass, so it always sees the
    // current case.
    for (const Case& c : cases) {
        Layout seen{};
        QString message;
        gameAlert::modalHook = [&](gameAlert& alert) {
            seen = layoutOf(alert);
            message = alert.messageField->text();
            // Keys other than Return and Escape are swallowed and do nothing.
            press(alert, Qt::Key_A);
            // The alert must still be up after A, which proves that key gave no answer.
            EXPECT_TRUE(alert.isVisible()) << c.what;
            press(alert, c.key);
        };
        // Returns only after the hook's key has closed the alert.
        const int answer = c.show();
        EXPECT_EQ(answer, c.answer) << c.what;
        EXPECT_EQ(seen.okShown, true) << c.what;
        EXPECT_EQ(seen.ok, 367) << c.what;
        EXPECT_EQ(seen.cancelShown, c.cancelShown) << c.what;
        if (c.cancelShown) {
            EXPECT_EQ(seen.cancel, c.cancelLeft) << c.what;
        }
        EXPECT_EQ(seen.dontSaveShown, c.dontSaveShown) << c.what;
        EXPECT_EQ(seen.okCaption, QString::fromLatin1(c.okCaption)) << c.what;
        EXPECT_EQ(gameAlert::current(), nullptr) << "closed before the answer returns: " << c.what;
    }
    EXPECT_EQ(beeps, 6);
}

// A save question with a message has no Cancel, so Escape leaves it open and only Don't Save
// answers it. An alert hidden from outside counts as cancelled: confirm gives false and askToSave
// gives cancel.
TEST_F(AlertTest, EscapeDoesNothingWithoutACancelButtonAndDontSaveAnswers) {
    gameAlert::modalHook = [](gameAlert& alert) {
        press(alert, Qt::Key_Escape);
        EXPECT_TRUE(alert.isVisible()) << "no Cancel: Escape does nothing";
        alert.dontSaveButton->press();
    };
    EXPECT_EQ(gameAlert::askToSave("Save the game?", "Or not."), DlgButton::dontSave);
    gameAlert::modalHook = [](gameAlert& alert) { alert.hide(); }; // hidden from outside
    EXPECT_FALSE(gameAlert::confirm("Sure?", ""));
    EXPECT_EQ(gameAlert::askToSave("", ""), DlgButton::cancel);
}

// With one short line the buttons sit at 120 and the alert is 153 high, which is 120 plus the 20
// of the button plus a 13 margin. With long texts the explanation sits 13 below the message, the
// buttons 13 below the explanation, and the height follows the same sum.
TEST_F(AlertTest, TheLayoutGrowsWithItsTexts) {
    Layout shortText{}, longText{};
    int explanationTop = 0;
    gameAlert::modalHook = [&](gameAlert& alert) {
        shortText = layoutOf(alert);
        explanationTop = alert.explanationField->y();
        EXPECT_EQ(alert.explanationField->height(), 14) << "an empty explanation keeps its height";
        alert.okButton->press();
    };
    gameAlert::notify("Short.", "", -1);
    EXPECT_EQ(shortText.buttonTop, 120);
    EXPECT_EQ(shortText.height, 153);

    // Repeated three times so that both the message and the explanation wrap over several lines.
    const QString words = QStringLiteral("A long message that takes several lines to say what it has to say, ").repeated(3);
    gameAlert::modalHook = [&](gameAlert& alert) {
        longText = layoutOf(alert);
        const int textBottom = alert.explanationField->y() + alert.explanationField->height();
        EXPECT_EQ(alert.explanationField->y(), alert.messageField->y() + alert.messageField->height() + 13);
        EXPECT_EQ(longText.buttonTop, textBottom + 13);
        EXPECT_EQ(longText.height, longText.buttonTop + 20 + 13);
        alert.okButton->press();
    };
    gameAlert::notify(words, words, 2);
    EXPECT_GT(longText.buttonTop, 120);
    (void)explanationTop;
}

// A press at y 19 falls below the strip and moves nothing, while a press at y 18 is inside it. The
// move from (50, 18) to (60, 23) then shifts the alert by (10, 5), from (100, 100) to (110, 105).
// The move event carries no changing button but has the left button held.
TEST_F(AlertTest, TheTitleStripDragsTheAlert) {
    gameAlert::modalHook = [](gameAlert& alert) {
        alert.move(100, 100);
        QTest::mousePress(&alert, Qt::LeftButton, {}, QPoint(50, 19));
        QTest::mouseMove(&alert, QPoint(80, 40));
        EXPECT_EQ(alert.pos(), QPoint(100, 100)) << "a press below the strip drags nothing";
        QTest::mouseRelease(&alert, Qt::LeftButton, {}, QPoint(80, 40));
        QTest::mousePress(&alert, Qt::LeftButton, {}, QPoint(50, 18));
        QMouseEvent drag(QEvent::MouseMove, QPointF(60, 23), QPointF(60, 23), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&alert, &drag);
        EXPECT_EQ(alert.pos(), QPoint(110, 105));
        alert.okButton->press();
    };
    gameAlert::notify("Drag me.", "", -1);
}

// The icon is painted into a 76 by 76 image. Pixels are ORed with full alpha so that only their
// colour is compared.
TEST_F(AlertTest, TheIconShowsALogoOrAPowersSymbolOnItsColour) {
    BrimholtGlobals::buildWorld(QString());
    QImage power3(76, 76, QImage::Format_ARGB32);
    gameAlert::modalHook = [&](gameAlert& alert) {
        power3.fill(Qt::transparent);
        QPainter g(&power3);
        alert.iconSpot_Paint(g);
        alert.okButton->press();
    };
    gameAlert::notify("Japan.", "", 3);
    EXPECT_EQ(power3.pixel(1, 74) | 0xFF000000, 0xFF323232) << "the shadow along the bottom";
    EXPECT_EQ(power3.pixel(75, 1) | 0xFF000000, 0xFF323232) << "and the right";
    EXPECT_EQ(power3.pixel(1, 1) | 0xFF000000, 0xFF000000 | BrimholtGlobals::country(3)->mapColor)
        << "the power's colour around the disc";
}

// The wire interface stands in for the game's interface and records everything sent. The real one
// is saved first so TearDown can put it back.
TEST_F(AlertTest, APeerDismissalClosesOnlyTheLostFighterAlert) {
    BrimholtGlobals::buildWorld(QString());
    auto game = std::make_shared<NetworkGame>(Powers::soviet);
    BrimholtGlobals::game = game;
    // What goes to the other players, through the game's one sending road.
    struct Sent : GameUi {
        QVector<std::pair<int, QByteArray>> messages;
        bool sendToGamer(const std::shared_ptr<GamerProfile>&, int kind, const QByteArray& body) override {
            messages.append({kind, body});
            return true;
        }
    } wire;
    savedUi = &BrimholtGlobals::ui();
    BrimholtGlobals::registerUi(&wire);

    // A plain notice in front: a dismissal meant for another alert leaves it.
    gameAlert::modalHook = [](gameAlert& alert) {
        // A dismissal from a peer applies only to the lost-fighter alert, so this plain notice
        // stays up.
        gameAlert::dismissedByPeer();
        EXPECT_TRUE(alert.isVisible());
        alert.okButton->press();
    };
    gameAlert::notify("Chat partner left.", "", -1);

    // The lost fighter of a power played elsewhere: no button here, Return
    // does nothing, the controller's dismissal closes it.
    bool okShown = true;
    // Germany is played elsewhere, so the alert has no OK, Return does nothing, and only the
    // peer's dismissal closes it. Nothing is sent from this machine.
    gameAlert::modalHook = [&](gameAlert& alert) {
        okShown = alert.okButton->isVisibleTo(&alert);
        press(alert, Qt::Key_Return);
        EXPECT_TRUE(alert.isVisible());
        gameAlert::dismissedByPeer();
        EXPECT_FALSE(alert.isVisible());
    };
    gameAlert::announceLostFighterAt("A fighter is lost.", "", Powers::germany, QPointF(600, 400));
    EXPECT_FALSE(okShown);
    EXPECT_TRUE(wire.messages.isEmpty());

    // On the controller's machine OK tells the others.
    QPoint placed;
    gameAlert::modalHook = [&](gameAlert& alert) {
        placed = alert.pos();
        press(alert, Qt::Key_Return);
    };
    // This machine now plays Germany, so Return closes the alert and sends one alertDismissed
    // message with an empty body.
    game->mine = Powers::germany;
    gameAlert::announceLostFighterAt("A fighter is lost.", "", Powers::germany, QPointF(600, 400));
    EXPECT_EQ(wire.messages, (QVector<std::pair<int, QByteArray>>{{GM::alertDismissed, QByteArray()}}));
    // The expected place is x 600 - 30 - 450 = 120 and y 400 - 76.5 = 323.5, cut to 323.
    EXPECT_EQ(placed, QPoint(600 - 30 - 450, int(400 - 153 / 2.0)));
}

// The OK button, hidden on a machine that does not play the power, appears once
// releaseOneSidedDismissal is called or once checkOneSided finds the game over. After that the
// alert can be closed on this machine.
TEST_F(AlertTest, TheLostFighterAlertOpensItsOkWhenTheGameNoLongerWaits) {
    BrimholtGlobals::buildWorld(QString());
    BrimholtGlobals::game = std::make_shared<NetworkGame>(Powers::soviet);
    gameAlert::modalHook = [](gameAlert& alert) {
        EXPECT_FALSE(alert.okButton->isVisibleTo(&alert)) << "this machine does not play Germany";
        gameAlert::releaseOneSidedDismissal(); // its controller left
        EXPECT_TRUE(alert.okButton->isVisibleTo(&alert));
        press(alert, Qt::Key_Return);
        EXPECT_FALSE(alert.isVisible());
    };
    gameAlert::announceLostFighterAt("A fighter is lost.", "", Powers::germany, QPointF(600, 400));

    // A game that ended waits for nobody.
    BrimholtGlobals::game->status = GS::gameOver;
    gameAlert::modalHook = [](gameAlert& alert) {
        EXPECT_FALSE(alert.okButton->isVisibleTo(&alert));
        alert.checkOneSided();
        EXPECT_TRUE(alert.okButton->isVisibleTo(&alert));
        alert.okButton->press();
    };
    gameAlert::announceLostFighterAt("A fighter is lost.", "", Powers::germany, QPointF(600, 400));
}

// A notice asked for while another alert is open waits its turn. A confirm gets its own window
// straight away and returns its answer, here true because the hook presses OK, and the first alert
// stays current. The waiting notice shows once the event loop runs, tried up to five times.
TEST_F(AlertTest, ASecondAlertNeverTakesOverTheOpenOne) {
    QStringList shown;
    bool answered = false;
    gameAlert::modalHook = [&](gameAlert& alert) {
        shown.append(alert.messageField->text());
        if (shown.size() == 1) {
            // A notice asked for meanwhile waits for this one.
            gameAlert::notify("Second.", "", -1);
            EXPECT_EQ(alert.messageField->text(), "First.");
            // A question needs its answer now: a window of its own.
            answered = gameAlert::confirm("Question?", "");
            EXPECT_EQ(gameAlert::current(), &alert);
            EXPECT_EQ(alert.messageField->text(), "First.");
        }
        alert.okButton->press();
    };
    gameAlert::notify("First.", "", -1);
    EXPECT_TRUE(answered);
    for (int i = 0; i < 5 && shown.size() < 3; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(shown, (QStringList{"First.", "Question?", "Second."}));
}
