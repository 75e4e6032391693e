#pragma once
// The two application fonts and the interface of every control that shows
// text in one of them.
//
// Captions (labels, buttons, check boxes, radio buttons) take the label font;
// running text that the player reads or types (lists, text fields, labels
// switched over by their owner) takes the content font. A control takes its
// font once, when it opens with its window.
#include <QFont>
#include <QString>

class QWidget;

namespace AppFonts {
// The font names in force; the application object sets them at start-up,
// before any window opens.
extern QString labelFont;   // "System"
extern QString contentFont; // "Times"

// The face a font name stands for: "System" is the system's general font,
// "Times" is Liberation Serif, so text measures the same on every machine;
// any other name is taken as a family.
QString familyFor(const QString& name);
// The font of that name, plain, its size in pixels (a text size in points
// of the program is a size in pixels on screen).
QFont font(const QString& name, int pixelSize);
// Gives the widget the named face, keeping its size and style.
void applyFamily(QWidget* widget, const QString& name);
} // namespace AppFonts

class FontChanger {
public:
    virtual ~FontChanger() = default;
    // Applies the application font that suits the control.
    virtual void setFont() = 0;
};
