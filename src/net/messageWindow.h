#pragma once
// The chat window: one small floating window per chat partner, a transcript
// above, an entry field below, a Send button, a close box and a box that
// makes the Return key send. Text is shown as plain text, never rich text.
//
// The window belongs to its partner's profile (GamerProfile::msgWin); when
// the partner leaves the server the window stays open for reading, and the
// next Send says the partner is no longer online.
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
    // Opens the window for a partner and stores it in the partner's msgWin.
    explicit messageWindow(const std::shared_ptr<GamerProfile>& partner);
    ~messageWindow() override;

    static constexpr int windowWidth = 472;
    static constexpr int windowHeight = 345;
    static constexpr int minWidth = 472;
    static constexpr int minHeight = 326;

    // An incoming message: appended in the partner's colour; the window comes forward.
    void showMessage(const QString& text);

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
    void appendEntry(const QString& who, unsigned colour, const QString& text);
    void setSendFace();
    QString title() const;

    QPoint grabbedAt;
    bool moving = false;
    bool resizing = false;
};
