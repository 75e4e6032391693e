#pragma once
// The victory announcement: a floating window over the finished game, its face
// in the winning side's colours with the national symbols of its powers, a
// brown header strip with the headline, and three pictures. It only announces:
// its close box (or Escape) closes it, and the finished game stays on view.
// Other keys go to the main game window, so the map can still be scrolled.
//
// One at a time, made by the end-of-turn victory test; ending the game
// closes it with the other floating windows.
#include "frontend/FloatingPanel.h"

#include <QImage>
#include <QVector>

class StandardLabel;

class victoryWindow : public FloatingPanel {
    Q_OBJECT
public:
    // The open window, or a new one, shown in front.
    static victoryWindow* instance();
    static victoryWindow* existing();

    static constexpr int windowWidth = 978;
    static constexpr int windowHeight = 603;

    // The headline and its size in pixels for a kind of victory (VicTypes).
    static QString headline(int kind);
    static int headlineSize(int kind);
    // The three pictures of a kind. An Allied victory draws one of two for
    // each slot from the game's random generator, three draws in all.
    static QVector<const QImage*> picturesFor(int kind);
    // Where an Axis picture of this size is centred in its slot's band,
    // halves cut off; the Allied pictures keep their slots' corners.
    static QPoint axisPlace(int slot, QSize picture);
    static constexpr QPoint alliedPlaces[3] = {{48, 175}, {364, 225}, {680, 275}};

    // Fills the window for the kind: face, pictures, headline.
    void announceVictory(int kind);

    // A picture on the window with its black frame; one with no picture (its
    // file could not be read) stays hidden and leaves its slot empty.
    class imageCanvas : public QWidget {
    public:
        imageCanvas(QWidget* parent, int index);
        void setPicture(const QImage& picture);
        const int index;
        QImage picture;

    protected:
        void paintEvent(QPaintEvent* event) override;
    };

    QWidget* headerCanvas = nullptr;
    StandardLabel* field = nullptr;
    QVector<imageCanvas*> imageCanvases;

private:
    victoryWindow();
    void drawBackdrop(int kind);
};
