#pragma once
// The advances overview: for each of the five powers a row in its colour with
// its national symbol, and in the row a small badge for every advance the
// power holds, in the order it gained them. A floating panel over the main
// game window, opened by Game > "View Weapons Advances"; keys it does not use
// go on to the map.
//
// Built once, from the advances held when it opens, and left as built while
// it stays open: choosing the entry again only brings it to the front.
// Closing it deletes it, and ending the game closes it.
#include "frontend/FloatingPanel.h"

#include <QVector>

class CustomButton;
class QPainter;
class StandardLabel;
class SunkenCanvas;
class advanceMarker;

class advancesWindow : public FloatingPanel {
    Q_OBJECT
public:
    static advancesWindow* instance();
    static advancesWindow* existing();

    static constexpr int windowWidth = 902;
    static constexpr int windowHeight = 410;

    // Where badge j of a row lies from the row's top-left corner: two to a
    // column, top then bottom, columns 115 pixels apart.
    static QPoint badgeOffset(int j);

    StandardLabel* labelField = nullptr;
    QVector<QWidget*> countryCanv; // by power, 0 to 4
    QVector<advanceMarker*> marker;
    QVector<StandardLabel*> advanceLabel;
    SunkenCanvas* sinkhole = nullptr;
    CustomButton* okButton = nullptr;

    void okButton_Action();
    void countryCanv_Paint(int power, QPainter& g);

private:
    advancesWindow();
};
