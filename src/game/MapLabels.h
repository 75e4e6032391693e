#pragma once
// The map's printed labels, read from the label data (LabelData.txt) once,
// here, by the rules start-up holds the file to; the map view draws what
// this reads and never reads the file itself.
//
// The file is 35 lines split by carriage returns (one empty line more at its
// end is allowed): seven labels of five lines, the label's name and then its
// position "x~y" at each of the four map scales, two whole numbers of
// pixels. The first five are names of seas, drawn from their baseline's
// start; the last two are two-word names, each word centred on x.
#include <QPoint>
#include <QString>
#include <QVector>
#include <array>
#include <variant>

struct MapLabel {
    QString name;
    std::array<QPoint, 4> at; // at the 20, 40, 60 and 100 % map
};

namespace MapLabels {

inline constexpr int count = 7;
// The labels drawn from their baseline's start; the rest are two words.
inline constexpr int baselineLabels = 5;

// The labels of the text, or why it cannot be read: "it holds 34 lines, not
// 35.", "label 3 has no name.", "label 2 is not on the 40 % map."
std::variant<QVector<MapLabel>, QString> read(const QString& text);

// The shipped file's labels (none when it cannot be read: start-up has
// refused it already).
const QVector<MapLabel>& shipped();

} // namespace MapLabels
