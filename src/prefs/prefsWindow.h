#pragma once
// "Preference Settings": how the map shows who holds each territory, when land
// units are stacked automatically, how fast pieces move, how fast and which
// way the map scrolls, the dock key, and the scale a new game opens at.
//
// A floating panel over the main game window, which keeps working behind it.
// Five settings take effect the moment a control changes, so the player sees
// them on the map; the window notes them when it opens and puts them back
// whenever it closes without OK. Stacking and the map scale change only on
// OK. OK also writes the preferences file and, in a network game, tells the
// other players the stacking choice.
//
// One at a time: the accessor brings an open window to the front. Closing it
// deletes it, and ending the game closes it as if cancelled.
#include "frontend/FloatingPanel.h"

#include <QByteArray>
#include <QVector>
#include <optional>

class CustomButton;
class IncrementalSlider;
class StandardCheckbox;
class StandardLabel;
class StandardRadioButton;
class SunkenCanvas;

class prefsWindow : public FloatingPanel {
    Q_OBJECT
public:
    // The open window, or a new one, shown in front.
    static prefsWindow* instance();
    static prefsWindow* existing();

    static constexpr int windowWidth = 585;
    static constexpr int windowHeight = 701;

    // The notes that follow a choice.
    static const QString styleNotes[3];
    static const QString scrollNoteOn;
    static const QString scrollNoteOff;
    static const QString networkNote;

    // The five settings the window previews, as they stood when it opened, in
    // this order: display style, animation rate, scroll rate (16-bit each),
    // backwards scrolling, dock key (a byte each). None once OK is pressed.
    static QByteArray takeSnapshot();
    static void restoreSnapshot(const QByteArray& snapshot);

    // Whether going from one display style to another must recolour the
    // territories: only "By color" shows the present controller's colours.
    static bool styleChangeRecolours(int from, int to);

    // Controls, by the names the handlers use.
    IncrementalSlider* scrollRateSlider = nullptr;
    QVector<SunkenCanvas*> canv;        // 0..5
    QVector<StandardLabel*> labelField; // 0..11
    StandardCheckbox* bassAckwardScrollBox = nullptr;
    StandardCheckbox* dockBox = nullptr;
    QVector<StandardRadioButton*> animationSpeedButton; // 0..2
    SunkenCanvas* mapSizeCanv = nullptr;
    QVector<StandardRadioButton*> mapSizeButton; // 0..3
    SunkenCanvas* stackPrefCanv = nullptr;
    QVector<StandardRadioButton*> stackPrefButton;     // 0..2
    QVector<StandardRadioButton*> mapDrawOptionButton; // 0..2
    CustomButton* cancelButton = nullptr;
    CustomButton* okButton = nullptr;

    std::optional<QByteArray> prevValues;

    // A control's place in window coordinates, whatever frame holds it.
    QRect windowRect(const QWidget* control) const;

    // The handlers, public so tests drive them as the controls do.
    void mapDrawOptionButton_Action(int index);
    void animationSpeedButton_Action(int index);
    void scrollRateSlider_ValueChanged();
    void bassAckwardScrollBox_Action();
    void dockBox_Action();
    void okButton_Action();
    void cancelButton_Action();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    prefsWindow();
    void buildControls();
    void openControls();
    void setWindowRect(QWidget* control, QRect rect);
    void setNote(StandardLabel* label, const QString& text);
};
