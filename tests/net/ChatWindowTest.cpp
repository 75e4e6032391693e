// The chat window and the Send Message To submenu, and strangers' chat
// windows during a game.
#include "app/App.h"
#include "app/MenuBar1.h"
#include "app/WindowUi.h"
#include "app/WindowList.h"
#include "app/gameAlert.h"
#include "core/GameMessages.h"
#include "game/ChatText.h"
#include "game/GamerProfile.h"
#include "game/NetworkingGlobals.h"
#include "game/GameMessageApply.h"
#include "net/MessageMenuHeader.h"
#include "net/messageWindow.h"
#include "mapwindow/MapWindowCanvas.h"
#include "mapwindow/mapWindow.h"
#include "support/ShippedWorldWindows.h"
#include "widgets/CustomButton.h"
#include "widgets/IncrementalSlider.h"
#include "widgets/StandardCheckbox.h"
#include "widgets/StandardLabel.h"
#include "widgets/SunkenCanvas.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// The appID defaults to 2. The submenu test below gives a user 7 and expects that user to be left
// out, so 2 is the appID that gets listed.
std::shared_ptr<GamerProfile> user(const QString& id, const QString& name, int appID = 2) {
    auto p = std::make_shared<GamerProfile>();
    p->serverID = id;
    p->userName = name;
    p->appID = appID;
    return p;
}

// What a chat test leaves: its chat windows, and the users it put online.
void closeChatsAndForgetUsers() {
    // Every top-level widget named messageWindow is deleted, and then the profiles and the
    // signed-in user are cleared, so the next test begins with no chats and nobody online.
    for (auto* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("messageWindow")) delete w;
    NetworkingGlobals::profiles.clear();
    NetworkingGlobals::user.reset();
}

class Chat : public ::testing::Test {
protected:
    // The current UI is remembered and replaced by a fresh WindowUi for this test, then restored
    // in TearDown. The checkbox default starts false, so Return inserts a line unless the box is
    // ticked.
    void SetUp() override {
        before = &BrimholtGlobals::ui();
        BrimholtGlobals::registerUi(&windows);
        NetworkingGlobals::user = user("1", "Ann");
        NetworkingGlobals::profiles = {bob};
        App::instance()->msgWinCheckboxDefault = false;
    }
    void TearDown() override {
        closeChatsAndForgetUsers();
        gameAlert::modalHook = nullptr;
        BrimholtGlobals::registerUi(before);
    }
    // The colour of the text at a position of the transcript.
    static QColor colourAt(QTextEdit* t, int position) {
        // Position + 1 is used because a cursor's charFormat is the format of the character just
        // before the cursor.
        QTextCursor c(t->document());
        c.setPosition(position + 1);
        return c.charFormat().foreground().color();
    }
    std::shared_ptr<GamerProfile> bob = user("2", "Bob");
    WindowUi windows;
    GameUi* before = nullptr;
};

} // namespace

TEST_F(Chat, ANewWindowStartsEmptyWithSendDisabled) {
    // A new window has an empty transcript, an unticked box and a disabled send button.
    bob->showMessageWindow();
    auto* w = dynamic_cast<messageWindow*>(bob->msgWin);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->msgField->toPlainText().isEmpty());
    EXPECT_FALSE(w->sendButton->isEnabled());
    EXPECT_FALSE(w->box->isChecked());
    QTest::keyClicks(w->entryField, " ");
    // Any text at all enables sending, even a single blank.
    EXPECT_TRUE(w->sendButton->isEnabled()); // blanks can be sent
    w->entryField->clear();
    EXPECT_FALSE(w->sendButton->isEnabled());
    bob->showMessageWindow();
    EXPECT_EQ(bob->msgWin, w); // never a second window for one user
}

TEST_F(Chat, IncomingTextIsShownPlainInThePartnersColour) {
    // Markup arrives as text, not as formatting. The "Bob: " prefix is blue, and the body from
    // position 6 on is black.
    GameMessageApply::receive(bob, GM::chat, QStringLiteral("<b>Grüße</b>, ok").toUtf8());
    auto* w = dynamic_cast<messageWindow*>(bob->msgWin);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->msgField->toPlainText(), QStringLiteral("Bob: <b>Grüße</b>, ok\n"));
    EXPECT_EQ(colourAt(w->msgField, 0), QColor(0x0000FF));
    EXPECT_EQ(colourAt(w->msgField, 6), QColor(Qt::black));
}

TEST_F(Chat, BodiesNoSenderWritesAreRefusedWhole) {
    // Bytes that are not valid UTF-8, and a body of more than maxChars times 4 bytes, are each
    // refused whole: no window opens for them.
    GameMessageApply::receive(bob, GM::chat, QByteArray("\xFF\xFE", 2));
    GameMessageApply::receive(bob, GM::chat, QByteArray(ChatText::maxChars * 4 + 1, 'x'));
    EXPECT_EQ(bob->msgWin, nullptr);
    // The control character 0x01 is dropped; the line end stays.
    EXPECT_EQ(ChatText::decode(QByteArray("a\x01" "b\nc")), QStringLiteral("ab\nc"));
    // Separators and invisible format characters show as nothing, as the
    // other control characters do; line ends and tabs stay.
    EXPECT_EQ(ChatText::decode(QString::fromUcs4(U"\u202Eereh\u2028to\u2029\u200Bme\uFEFF\U000E0041\r\n\tok").toUtf8()),
              QStringLiteral("ereh" "tome\r\n\tok"));
    // What only a name may not hold stays: a chat never stands in a name's place.
    const QString kept = QStringLiteral("\u2764\uFE0F\u00A0ok\u3164");
    // Emoji with a variation selector, a no-break space and a Hangul filler pass through
    // unchanged.
    EXPECT_EQ(ChatText::decode(kept.toUtf8()), kept);
}

TEST_F(Chat, AFloodOfChatInTheLobbyKeepsOnlyTheNewestEntriesWithinTheBound) {
    // Strangers in the lobby have no share to stop them: the window itself
    // must hold no more than its bound, whatever the entries are like.
    struct Case {
        // Each case sends count entries. The first case overflows by sheer number, the second by
        // length, and the third by line count.
        const char* what;
        QString text; // entry i is text + its number
        int count;
    };
    const Case cases[] = {
        {"short lines", QStringLiteral("hello "), 5000},
        {"the longest messages", QString(ChatText::maxChars - 6, QLatin1Char('x')), 60},
        {"messages of many lines", QStringLiteral("a\nb\nc\n").repeated(40), 400},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh window and fresh users so that no case inherits another's
        // transcript.
        closeChatsAndForgetUsers();
        NetworkingGlobals::user = user("1", "Ann");
        NetworkingGlobals::profiles = {bob};
        for (int i = 0; i < c.count; ++i) GameMessageApply::receive(bob, GM::chat, (c.text + QString::number(i)).toUtf8());
        auto* w = dynamic_cast<messageWindow*>(bob->msgWin);
        ASSERT_NE(w, nullptr) << c.what;
        QTextDocument* doc = w->msgField->document();
        // The transcript stays within transcriptChars. Trimming must not cut far below
        // transcriptCutToChars either: at most one longest entry and 100 characters below it.
        EXPECT_LE(doc->characterCount(), ChatText::transcriptChars) << c.what;
        EXPECT_GT(doc->characterCount(), ChatText::transcriptCutToChars - ChatText::maxChars - 100) << c.what << ": not a cut too many";
        // Undo is off for the transcript, so the trimmed text is not kept in undo steps.
        EXPECT_FALSE(doc->isUndoAvailable()) << c.what << ": no steps kept behind the bound";
        const QString kept = doc->toPlainText();
        const QString note = QString(messageWindow::droppedNote) + QLatin1Char('\n');
        ASSERT_TRUE(kept.startsWith(note)) << c.what;
        // The dropped note opens the transcript, in its own colour.
        EXPECT_EQ(colourAt(w->msgField, 0), QColor(QRgb(messageWindow::droppedNoteColour))) << c.what;
        // An entry goes whole: what follows the note is the start of one, in
        // the partner's colour.
        EXPECT_TRUE(kept.mid(note.size()).startsWith(QStringLiteral("Bob: ") + c.text)) << c.what;
        EXPECT_EQ(colourAt(w->msgField, note.size()), QColor(0x0000FF)) << c.what;
        // The newest entry, count - 1, is always kept at the end.
        EXPECT_TRUE(kept.endsWith(QStringLiteral("Bob: ") + c.text + QString::number(c.count - 1) + QLatin1Char('\n'))) << c.what;
    }
    // The player's own entries count too, and the note is written once.
    bob->showMessageWindow();
    auto* w = dynamic_cast<messageWindow*>(bob->msgWin);
    // Two hundred sends of the player's own text fill the transcript past its bound again; the
    // note must still appear only once.
    for (int i = 0; i < 200; ++i) {
        w->entryField->setPlainText(QStringLiteral("mine %1").arg(i));
        w->sendButton->press();
    }
    const QString kept = w->msgField->toPlainText();
    EXPECT_LE(w->msgField->document()->characterCount(), ChatText::transcriptChars);
    EXPECT_EQ(kept.count(QString(messageWindow::droppedNote)), 1);
    EXPECT_TRUE(kept.endsWith(QStringLiteral("Ann: mine 199\n")));
}

TEST_F(Chat, SendingShowsTheOwnEntryAndEmptiesTheField) {
    bob->showMessageWindow();
    auto* w = dynamic_cast<messageWindow*>(bob->msgWin);
    QTest::keyClicks(w->entryField, "hello");
    w->sendButton->press();
    // The player's own entry is prefixed with their name and shown in 0x00B400; then the field
    // empties and the send button goes off.
    EXPECT_EQ(w->msgField->toPlainText(), QStringLiteral("Ann: hello\n"));
    EXPECT_EQ(colourAt(w->msgField, 0), QColor(0x00B400));
    EXPECT_TRUE(w->entryField->toPlainText().isEmpty());
    EXPECT_FALSE(w->sendButton->isEnabled());
}

TEST_F(Chat, ReturnSendsOnlyWhileTheBoxIsTicked) {
    bob->showMessageWindow();
    auto* w = dynamic_cast<messageWindow*>(bob->msgWin);
    QTest::keyClicks(w->entryField, "a");
    // With the box unticked, Return only adds a line end to the field.
    QTest::keyClick(w->entryField, Qt::Key_Return);
    EXPECT_EQ(w->entryField->toPlainText(), QStringLiteral("a\n"));
    w->entryField->clear();
    w->box->setChecked(true);
    // Ticking the box stores it as the default for later windows.
    EXPECT_TRUE(App::instance()->msgWinCheckboxDefault); // the last choice becomes the default
    QTest::keyClick(w->entryField, Qt::Key_Return);     // nothing to send: swallowed
    EXPECT_TRUE(w->entryField->toPlainText().isEmpty());
    EXPECT_TRUE(w->msgField->toPlainText().isEmpty());
    QTest::keyClicks(w->entryField, "hi");
    QTest::keyClick(w->entryField, Qt::Key_Return);
    EXPECT_EQ(w->msgField->toPlainText(), QStringLiteral("Ann: hi\n"));
    // Unticking stores false again, so the default goes back to what SetUp set.
    w->box->setChecked(false);
}

TEST_F(Chat, APartnerWhoLeftIsToldAtTheNextSend) {
    bob->showMessageWindow();
    QPointer<messageWindow> w = dynamic_cast<messageWindow*>(bob->msgWin);
    // destroySelf clears the profile's window pointer, but the window itself stays alive, as the
    // QPointer shows.
    bob->destroySelf();
    EXPECT_EQ(bob->msgWin, nullptr);
    ASSERT_TRUE(w);
    QString told;
    // The alert hook takes the place of the modal alert: it records the message and presses OK.
    gameAlert::modalHook = [&](gameAlert& alert) {
        told = alert.messageField->text();
        alert.okButton->press();
    };
    QTest::keyClicks(w->entryField, "still there?");
    w->sendButton->press();
    EXPECT_EQ(told, "Bob is no longer online.");
    // After the alert the entry field is disabled, and the unsent text never reaches the
    // transcript.
    EXPECT_FALSE(w->entryField->isEnabled());
    EXPECT_TRUE(w->msgField->toPlainText().isEmpty());
}

TEST_F(Chat, LongTextIsCutToTheLimit) {
    bob->showMessageWindow();
    auto* w = dynamic_cast<messageWindow*>(bob->msgWin);
    // Text set 50 characters past the limit is cut to maxChars.
    w->entryField->setPlainText(QString(ChatText::maxChars + 50, QLatin1Char('x')));
    EXPECT_EQ(w->entryField->toPlainText().size(), ChatText::maxChars);
}

TEST_F(Chat, TheSubmenuListsThisProgramsUsersAndGrowsOnly) {
    MenuBar1& bar = MenuBar1::instance();
    const QString family = QStringLiteral("MessageMenuItem");
    // shown lists the text of the visible items of the MessageMenuItem family, in menu order.
    auto shown = [&] {
        QStringList names;
        for (int i = 0; i < bar.arrayCount(family); ++i)
            if (bar.item(family, i)->isVisible()) names << bar.item(family, i)->text();
        return names;
    };
    NetworkingGlobals::profiles.clear();
    MessageMenuHeader::configure();
    // With nobody online, no item shows and Send Message To is disabled.
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_FALSE(bar.item(QStringLiteral("SendMessageTo"))->isEnabled());

    const int before = bar.arrayCount(family);
    NetworkingGlobals::profiles = {user("2", "Bob"), user("3", "Other", 7), user("4", "R&D"), user("5", "-")};
    MessageMenuHeader::configure();
    // The appID-7 user is left out. A & is doubled so the menu shows it literally instead of
    // taking it as a shortcut mark, and a bare "-" shows as " - ". Each item's data is the user's
    // server ID.
    EXPECT_EQ(shown(), QStringList({"Bob", "R&&D", " - "}));
    EXPECT_TRUE(bar.item(QStringLiteral("SendMessageTo"))->isEnabled());
    EXPECT_EQ(bar.item(family, 1)->data().toString(), "4");
    const int grown = bar.arrayCount(family);
    // Items are added as needed but never taken away, so the count only grows.
    EXPECT_GE(grown, std::max(before, 3));

    NetworkingGlobals::profiles = {user("4", "R&D")};
    MessageMenuHeader::configure();
    EXPECT_EQ(shown(), QStringList({"R&&D"}));
    // With fewer users the extra items are hidden rather than removed, and the count stays.
    EXPECT_EQ(bar.arrayCount(family), grown);

    // The user left between the rebuild and the choice: nothing happens.
    NetworkingGlobals::profiles.clear();
    // Choosing an ID that is no longer online, or an empty ID, must do nothing.
    MessageMenuHeader::choose(QStringLiteral("4"));
    MessageMenuHeader::choose(QString());
}

// With BRIMHOLT_WIDGET_GALLERY set to a folder, the window's picture goes
// there too, to be looked at.
TEST_F(Chat, TheWindowDrawsItsOwnFace) {
    GameMessageApply::receive(bob, GM::chat, QStringLiteral("Grüße, ok").toUtf8());
    auto* w = dynamic_cast<messageWindow*>(bob->msgWin);
    ASSERT_NE(w, nullptr);
    QTest::keyClicks(w->entryField, "Hello Bob");
    const QImage drawn = w->grab().toImage();
    // The two pixels are checked with alpha masked off: one near the top and one in the
    // lower-right corner, pinning the window's own painting.
    EXPECT_EQ(drawn.pixel(200, 5) & 0xFFFFFF, 0x6E3700u);
    EXPECT_EQ(drawn.pixel(w->width() - 5, w->height() - 5) & 0xFFFFFF, 0xAAAAAAu);
    const QString folder = qEnvironmentVariable("BRIMHOLT_WIDGET_GALLERY");
    if (!folder.isEmpty()) drawn.save(folder + QStringLiteral("/messageWindow.png"));
}

namespace {

// A game under way on the map, played here with Bob; everyone else online is
// a stranger to it.
class StrangersChat : public ShippedWorld::GameOnTheMap {
protected:
    // The game's players are Ann and Bob. Only Bob is online at first; strangersWrite adds the
    // others.
    void SetUp() override {
        GameOnTheMap::SetUp();
        NetworkingGlobals::user = user("1", "Ann");
        BrimholtGlobals::game->players = {NetworkingGlobals::user, bob};
        NetworkingGlobals::profiles = {bob};
        App::instance()->msgWinCheckboxDefault = false;
    }
    void TearDown() override {
        closeChatsAndForgetUsers();
        GameOnTheMap::TearDown();
    }
    // Strangers who each write once, in order.
    QList<messageWindow*> strangersWrite(int count, const QString& text = QStringLiteral("hi")) {
        // Server IDs start at 100 and names at S0, numbered by how many strangers exist so far, so
        // repeated calls never reuse one.
        QList<messageWindow*> opened;
        for (int i = 0; i < count; ++i) {
            const auto s = user(QString::number(100 + strangers.size()), QStringLiteral("S%1").arg(strangers.size()));
            strangers.append(s);
            NetworkingGlobals::profiles.append(s);
            GameMessageApply::receive(s, GM::chat, text.toUtf8());
            opened.append(dynamic_cast<messageWindow*>(s->msgWin));
        }
        return opened;
    }
    static QRect globalRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }
    std::shared_ptr<GamerProfile> bob = user("2", "Bob");
    QList<std::shared_ptr<GamerProfile>> strangers;
};

} // namespace

TEST_F(StrangersChat, StrangersWindowsPileOverTheMapClearOfThePanelsWithoutTheKeyboard) {
    mapWindow& map = *mapWindow::existing();
    map.activateWindow();
    // Forty strangers write while the map window is active.
    const QList<messageWindow*> windows = strangersWrite(40);
    QRect covered;
    int shown = 0;
    for (messageWindow* w : windows) {
        ASSERT_NE(w, nullptr);
        // A stranger's window never takes activation or the keyboard focus from the game.
        EXPECT_FALSE(w->isActiveWindow());
        EXPECT_FALSE(w->isAncestorOf(QApplication::focusWidget()));
        covered |= w->geometry();
        if (w->isVisible()) {
            ++shown;
        } else {
            // One under the top keeps no picture of itself.
            EXPECT_EQ(w->windowHandle(), nullptr);
        }
    }
    // Only the top window of the pile shows. All of them share one place, so their combined
    // rectangle is no larger than one window, lies on the map canvas and overlaps no visible panel
    // or phase button.
    EXPECT_EQ(shown, 1);
    EXPECT_LE(covered.width() * covered.height(), messageWindow::windowWidth * messageWindow::windowHeight);
    EXPECT_TRUE(globalRect(map.mapCanvas).contains(covered));
    QList<QWidget*> panels = {map.symbolCanv,    map.turnCanv,        map.turnPhaseCanvas, map.moneySpendCanvas,
                              map.productionChart, map.miniCanvas,    map.buttonCanvas,    map.mapZoomer};
    for (CustomButton* b : map.phaseButton) panels.append(b);
    for (QWidget* panel : panels) {
        if (panel->isVisible()) {
            EXPECT_FALSE(globalRect(panel).intersects(covered)) << panel->objectName().toStdString();
        }
    }

    // The newest comes on top once the top has stood a while; one the player
    // is answering stays.
    QTRY_VERIFY_WITH_TIMEOUT(windows.last()->isVisible(), 10000);
    // The newest stranger is on top now; typing into it marks it as being answered.
    QTest::keyClicks(windows.last()->entryField, "a moment");
    messageWindow* later = strangersWrite(1).first();
    // 1.5 s plus a 1 s margin pass, and the window being answered is still on top; the later one
    // waits under it.
    QTest::qWait(1500 + 1000);
    EXPECT_TRUE(windows.last()->isVisible());
    EXPECT_FALSE(later->isVisible());
    // Closed, the next one shows at the same place.
    windows.last()->close();
    // Closing the top one brings up the next, at the place of the first window of the pile.
    EXPECT_TRUE(later->isVisible());
    EXPECT_EQ(later->geometry(), windows.first()->geometry());

    // A player's window opens as in the lobby: shown, in front.
    GameMessageApply::receive(bob, GM::chat, QByteArrayLiteral("your move"));
    auto* fromBob = dynamic_cast<messageWindow*>(bob->msgWin);
    ASSERT_NE(fromBob, nullptr);
    EXPECT_TRUE(fromBob->isVisible());
    EXPECT_EQ(WindowList::instance().frontMost(), fromBob);
    // A game player's window opens shown and in front, 25 pixels right and down from the
    // strangers' pile.
    EXPECT_EQ(fromBob->geometry().topLeft(), later->geometry().topLeft() + QPoint(25, 25));
}

TEST_F(StrangersChat, AStrangersTranscriptKeepsOnlyItsLatestEntries) {
    const QString longText(ChatText::maxChars - 2, QLatin1Char('x'));
    // Twenty-one entries of almost maxChars each overflow the stranger's transcript.
    messageWindow* w = strangersWrite(1, longText).first();
    for (int i = 0; i < 20; ++i) GameMessageApply::receive(strangers.first(), GM::chat, (longText + QString::number(i)).toUtf8());
    const QString kept = w->msgField->toPlainText();
    EXPECT_LE(kept.size(), ChatText::transcriptChars);
    // The note comes first, then an entry starting with "S0: ", so entries are dropped whole, and
    // the latest entry, number 19, is kept at the end.
    EXPECT_TRUE(kept.startsWith(QString(messageWindow::droppedNote) + QStringLiteral("\nS0: "))) << "whole entries go";
    EXPECT_TRUE(kept.endsWith(QStringLiteral("x19\n")));
}
