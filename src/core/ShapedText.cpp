#include "core/ShapedText.h"

#include "core/LetGo.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QTextLayout>

namespace {

struct Key {
    QString text;
    QFont font;
    int dpi; // the device's vertical resolution; 0 for none
    bool operator==(const Key&) const = default;
};

size_t qHash(const Key& k, size_t seed = 0) { return qHashMulti(seed, k.text, k.font, k.dpi); }

struct Shaped {
    // Glyph places relative to the start of the baseline; a run per font
    // the text's glyphs come from.
    QList<QGlyphRun> runs;
    int width = 0;
    qreal advance = 0;
    qreal height = 0; // the font's
};

// The map shows a few hundred texts at a scale; more than this many are
// texts no longer on it, and all are shaped afresh.
constexpr qsizetype mostKept = 2048;

// Each thread keeps its own: a painter's fonts belong to its thread.
thread_local QHash<Key, Shaped> kept;
bool keeping = true;

void letGo() { kept.clear(); }

// A device's fonts in points are sized by its vertical resolution, as a
// painter on it sizes them.
const Shaped& shaped(const QString& text, const QFont& font, const QPaintDevice* device) {
    const Key key{text, font, device ? device->logicalDpiY() : 0};
    if (const auto found = kept.constFind(key); found != kept.cend()) return *found;
    if (kept.size() >= mostKept) kept.clear();
    // The glyphs hold their fonts.
    LetGo::withTheApplication(letGo);
    Shaped s;
    s.width = QFontMetrics(font, device).horizontalAdvance(text);
    const QFontMetricsF metrics(font, device);
    s.advance = metrics.horizontalAdvance(text);
    s.height = metrics.height();
    // As drawText lays out a line: left to right, never wrapped.
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) line.setLineWidth(1e6);
    layout.endLayout();
    if (line.isValid()) {
        // The layout puts the baseline the line's ascent below the top:
        // taken off, the glyphs stand where drawText puts them.
        const qreal ascent = line.ascent();
        for (QGlyphRun run : line.glyphRuns()) {
            QList<QPointF> at = run.positions();
            for (QPointF& p : at) p.ry() -= ascent;
            run.setPositions(at);
            s.runs.append(run);
        }
    }
    return *kept.insert(key, std::move(s));
}

} // namespace

namespace ShapedText {

int width(const QString& text, const QFont& font, const QPaintDevice* device) {
    return shaped(text, font, device).width;
}

qreal advance(const QString& text, const QFont& font, const QPaintDevice* device) {
    return shaped(text, font, device).advance;
}

qreal height(const QFont& font, const QPaintDevice* device) { return shaped(QString(), font, device).height; }

void draw(QPainter& g, const QPointF& at, const QString& text, const QFont& font) {
    if (!keeping) {
        g.setFont(font);
        g.drawText(at, text);
        return;
    }
    for (const QGlyphRun& run : shaped(text, font, g.device()).runs) g.drawGlyphRun(at, run);
}

void setKept(bool k) { keeping = k; }

} // namespace ShapedText
