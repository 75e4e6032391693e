#pragma once
// The start-up check of the shipped data and pictures. A damaged or partial
// installation is found here, before any window needs what is missing: every
// picture resource decodes, the four map scales agree with each other, the
// map data and the labels lie on the pictures of their scales, and the
// starting units read whole. What is found is told with the program's alert
// and start-up ends.
#include <QSize>
#include <QString>
#include <array>

namespace Installation {

// What start-up tells the player: the alert's message and explanation.
struct Problem {
    QString message;
    QString explanation;
    bool found() const { return !message.isEmpty(); }
};

// The size of the map picture at each scale (20, 40, 60 and 100 per cent),
// read from the pictures; the 100 % map is its two halves side by side.
using MapSizes = std::array<QSize, 4>;

// The picture resources, each decoded (none missing, none undecodable).
Problem picturesProblem();
// The map pictures' sizes, or the problem when the scales disagree with each
// other or the halves of the 100 % map with one another.
Problem mapSizesProblem(MapSizes& sizes);
// Every zone's points and rectangles inside the map picture of its scale.
Problem mapDataProblem(const MapSizes& sizes);
// The label data: seven labels, each a name and a position inside the map
// picture of each scale.
Problem labelDataProblem(const QString& text, const MapSizes& sizes);
// The starting units (the shipped file's, or the text given), read into a
// game of their own beside the world; empty when they read whole, else why
// not.
QString startingUnitsProblem(const QString& text = QString());

// All of the above in order, after the world is built; the first problem.
Problem check();

} // namespace Installation
