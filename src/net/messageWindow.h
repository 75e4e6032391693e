#pragma once
// The chat window: one small floating window per chat partner, a transcript
// above, an entry field below, a Send button, a close box and a box that
// makes the Return key send. Text is shown as plain text, never rich text.
//
// The window belongs to its partner's profile (GamerProfile::msgWin); when
// the partner leaves the server the window stays open for reading, and the
// next Send says the partner is no longer online.
//
// Every transcript keeps only its newest lines (ChatText::transcriptChars),
// headed by a note once older ones have gone, so however fast a partner
// writes, in the lobby or in a game, its window's memory stays bounded.
//
// While a game is launched here, the windows that strangers to it open by
// writing lie in one pile over the map, clear of the panels: only the top one
// shows and none takes the keyboard, so however many strangers write, the
// board stays the player's. Chat with the game's players, and every chat in
// the lobby, is as above.
#include "game/GamerProfile.h"

#include <QColor>
#include <QWidget>
#include <memory>

class CustomButton;
class QPlainTextEdit;
class QTextEdit;
class StandardCheckbox;
class WindowCloseBox;

class messageWindow : public QWidget, public ChatWindowLink {
    Q_OBJECT
public:
    // How the window came to be opened.
    enum class Opened { byPlayer, byPartner, byStranger };
    // Opens the window for a partner and stores it in the partner's msgWin.
    // A stranger's window is not shown here: the pile shows it.
    explicit messageWindow(const std::shared_ptr<GamerProfile>& partner, Opened opened = Opened::byPlayer);
    ~messageWindow() override;

    static constexpr int windowWidth = 472;
    static constexpr int windowHeight = 345;
    static constexpr int minWidth = 472;
    static constexpr int minHeight = 326;

    // An incoming message: appended in the partner's colour; the window comes forward.
    void showMessage(const QString& text);
    // A message from a stranger to the game launched here: appended; the
    // window goes on top of the strangers' pile without taking the keyboard
    // (a window the player opened or moved stays where the player put it).
    void showStrangersMessage(const QString& text);

    // The transcript's first line once its oldest lines have been dropped.
    static constexpr QLatin1StringView droppedNote{"(Earlier messages are no longer shown.)"};

    void partnerLeft() override;
    void bringToFront() override;

    void entryField_TextChange();
    void sendButton_Action();
    void dismissBox_Action();
    void box_Action();

    std::shared_ptr<GamerProfile> recip; // none once the partner has left
    QString name;

    QPlainTextEdit* entryField = nullptr;
    QTextEdit* msgField = nullptr;
    CustomButton* sendButton = nullptr;
    WindowCloseBox* dismissBox = nullptr;
    StandardCheckbox* box = nullptr;

    static constexpr unsigned ownNameColour = 0x00B400;
    static constexpr unsigned partnerNameColour = 0x0000FF;
    static constexpr unsigned droppedNoteColour = 0x646464;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct StrangersPile;
    void appendEntry(const QString& who, unsigned colour, const QString& text);
    // Drops the oldest whole entries past the transcript's bound.
    void keepNewest();
    void layOut();
    // Hidden in the pile: its native window and picture are let go, so a
    // window under the top costs only its widgets and transcript.
    void putAway();
    void setSendFace();
    QString title() const;

    QPoint grabbedAt;
    bool moving = false;
    bool resizing = false;
    // Opened or moved by the player: never put in the strangers' pile.
    bool placedByPlayer = false;
    // The transcript begins with droppedNote.
    bool noted = false;
};
