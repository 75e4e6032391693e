/*
 * Parses the label text into seven labels, or the first reason it fails, and keeps one parsed copy
 * of the shipped file for the map view.
 */
#include "game/MapLabels.h"

#include "core/BrimholtGlobals.h"

#include <QStringList>

namespace MapLabels {

namespace {

// A whole number of pixels as the label data writes it.
bool coordinate(const QString& text, int& value) {
    bool ok = false;
    // Surrounding spaces are allowed; anything toInt cannot read as a whole number fails.
    value = text.trimmed().toInt(&ok);
    return ok;
}

} // namespace

std::variant<QVector<MapLabel>, QString> read(const QString& text) {
    if (text.isEmpty()) return QStringLiteral("the file is missing or empty.");
    // Lines are split on carriage returns only: text ending in one gives 36 pieces, the last
    // empty, which is dropped to leave 35.
    QStringList lines = text.split(QChar(13));
    constexpr int lineCount = 5 * count;
    if (lines.size() > lineCount && lines.last().trimmed().isEmpty()) lines.removeLast();
    if (lines.size() != lineCount) return QStringLiteral("it holds %1 lines, not %2.").arg(lines.size()).arg(lineCount);
    QVector<MapLabel> labels;
    for (int r = 0; r < count; ++r) {
        MapLabel label{lines[5 * r], {}};
        if (label.name.trimmed().isEmpty()) return QStringLiteral("label %1 has no name.").arg(r + 1);
        for (int s = 0; s < 4; ++s) {
            // Each scale's line must be exactly two fields split by '~', both whole numbers.
            const QStringList xy = lines[5 * r + 1 + s].split(QLatin1Char('~'));
            int x = 0, y = 0;
            if (xy.size() != 2 || !coordinate(xy[0], x) || !coordinate(xy[1], y))
                return QStringLiteral("label %1 is not on the %2 % map.")
                    .arg(r + 1)
                    .arg(BrimholtGlobals::mapScalePercent[s]);
            label.at[s] = QPoint(x, y);
        }
        labels.append(label);
    }
    return labels;
}

const QVector<MapLabel>& shipped() {
    // Read again only when the file read is another (a test's own data).
    static QString readFrom;
    static QVector<MapLabel> labels;
    const QString text = BrimholtGlobals::LabelData();
    // An empty cache is read again on every call, so a file that could not be read is retried each
    // time and yields the empty list.
    if (text != readFrom || labels.isEmpty()) {
        readFrom = text;
        const auto result = read(text);
        const auto* read = std::get_if<QVector<MapLabel>>(&result);
        labels = read ? *read : QVector<MapLabel>();
    }
    return labels;
}

} // namespace MapLabels
