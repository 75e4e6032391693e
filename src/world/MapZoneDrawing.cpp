// How a zone paints itself on the map pictures: recolouring its area in the
// base map or the zone template, and its symbol, name and I.P.C. circle on the
// composed map.
#include "core/BrimholtGlobals.h"
#include "core/FloodFill.h"
#include "core/GameUi.h"
#include "core/Pictures.h"
#include "core/KeptDiscs.h"
#include "core/ShapedText.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"
#include "world/ZoneTemplate.h"

#include <QPainter>
#include <cmath>

namespace {

// Per map scale: name text size of a capital and of another zone, the I.P.C.
// circle's diameter and text size, and the diameter of a captor's stamp.
struct ScaleSizes {
    int capitalName, otherName, circle, ipcText, stamp;
};
constexpr ScaleSizes scaleSizes[4] = {{11, 7, 12, 7, 21}, {16, 12, 15, 10, 35}, {16, 12, 15, 10, 35},
                                      {16, 12, 15, 10, 56}};

int scale() { return std::clamp(BrimholtGlobals::mapSize, 0, 3); }

QPoint pixelOf(const QPointF& p) { return QPoint(static_cast<int>(p.x()), static_cast<int>(p.y())); }

QFont contentFont(int pixelSize) {
    QFont font(BrimholtGlobals::ui().contentFontFamily());
    font.setPixelSize(pixelSize);
    return font;
}

// Runs draw with the painter given, its state kept, or with a painter of
// its own on the map picture.
template <class Draw>
void onMap(QPainter* given, Draw draw) {
    if (!given) {
        QPainter g(&BrimholtGlobals::map);
        draw(g);
        return;
    }
    given->save();
    draw(*given);
    given->restore();
}

} // namespace

QRgb MapZone::templateColor() const { return qRgb(ID, 255, 255); }

// The zone template as recolour reads it: full-colour pixels, or one byte a
// pixel with a table of its colours.
struct MapZone::TemplateRows {
    FloodFill::Pixels pixels;
    const QImage* indexed = nullptr;
    int matchIndex = -1; // the table's entry for `match`; none: no pixel has it

    TemplateRows(const FloodFill::Pixels& p) : pixels(p) {}
    TemplateRows(const QImage& templ, QRgb match) : indexed(&templ) {
        matchIndex = int(templ.colorTable().indexOf(match | 0xFF000000));
    }
    bool matches(int x, int y, QRgb match) const {
        if (indexed) return indexed->constScanLine(y)[x] == matchIndex;
        return (pixels.row(y)[x] | 0xFF000000) == match;
    }
};

void MapZone::changeColor(unsigned int color, bool forTemplate) {
    using namespace BrimholtGlobals;
    QImage& target = forTemplate ? templateMap : plainMap;
    if (target.isNull() || templateMap.isNull()) return;
    // A template kept with a table of its colours is painted in full colour.
    if (forTemplate && templateMap.format() == QImage::Format_Indexed8)
        templateMap = templateMap.convertToFormat(QImage::Format_RGB32);
    const FloodFill::Pixels pixels = FloodFill::pixelsOf(target);
    if (forTemplate) {
        paintTemplate(pixels, nullptr);
        return;
    }
    // The template is only read. The zone's pixels in it have its
    // identification colour.
    const QRgb match = templateColor() | 0xFF000000;
    const TemplateRows templ = templateMap.format() == QImage::Format_Indexed8
                                   ? TemplateRows(templateMap, match)
                                   : TemplateRows(FloodFill::Pixels{const_cast<uchar*>(templateMap.constBits()),
                                                                    templateMap.width(), templateMap.height(),
                                                                    templateMap.bytesPerLine()});
    recolour(pixels, templ, 0xFF000000 | color, match, &plainMapRecoloured, nullptr);
}

void MapZone::paintTemplate(const FloodFill::Pixels& templ, std::vector<ZoneTemplate::Step>* steps) const {
    recolour(templ, TemplateRows(templ), templateColor(), templateMatch(), nullptr, steps);
}

QRgb MapZone::templateMatch() const {
    // The zone's pixels in the template still have its starting colour.
    return 0xFF000000 | BrimholtGlobals::country(isSeaZone ? Powers::sea : startingOwner)->mapColor;
}

MapZone::TemplateInputs MapZone::templateInputs() const {
    const int s = scale();
    return {s, ID, startingOwner, isSeaZone, skipRegularFloodFill, templateMatch(), basePoint[s].x(), basePoint[s].y(),
            altRect[s]};
}

void MapZone::recolour(const FloodFill::Pixels& target, const TemplateRows& templ, QRgb paint, QRgb match,
                       QRegion* changed, std::vector<ZoneTemplate::Step>* steps) const {
    const int s = scale();

    // Fills from a seed with the colour of the seed's own pixel.
    auto fillFrom = [&](const QPoint& seed) {
        if (!target.valid(seed)) return;
        const QRgb seedColour = target.row(seed.y())[seed.x()];
        std::vector<FloodFill::Run>* runs = nullptr;
        if (steps) {
            ZoneTemplate::Step& step = steps->emplace_back();
            step.paint = paint & 0xFFFFFF;
            runs = &step.painted;
        }
        QRect painted;
        if (FloodFill::fill(target, seed, seedColour, paint, &painted, runs) > 0 && changed) *changed += painted;
    };

    const std::optional<KestRect>& rect = altRect[s];
    const bool alwaysFlood = ID == 52 && s == 3; // a zone the wrap line cuts
    if (!(skipRegularFloodFill && rect) || alwaysFlood) fillFrom(pixelOf(basePoint[s]));
    if (!rect) return;
    if (rect->width > 0) {
        const QRect area = QRect(int(rect->left), int(rect->top), int(rect->width), int(std::max<int64_t>(0, rect->height)))
                               .intersected(QRect(0, 0, target.width, target.height));
        ZoneTemplate::Step* step = nullptr;
        if (steps) {
            step = &steps->emplace_back();
            step->paint = paint & 0xFFFFFF;
        }
        for (int y = area.top(); y <= area.bottom(); ++y) {
            QRgb* out = target.row(y);
            int run = -1; // where the run of pixels painted on this row began
            for (int x = area.left(); x <= area.right(); ++x) {
                if (templ.matches(x, y, match)) {
                    out[x] = paint;
                    if (run < 0) run = x;
                } else if (run >= 0) {
                    if (step) step->painted.push_back({y, run, x - 1});
                    run = -1;
                }
            }
            if (step && run >= 0) step->painted.push_back({y, run, area.right()});
        }
        if (changed) *changed += area;
    } else {
        fillFrom(pixelOf(rect->startPoint()));
    }
}

void MapZone::drawIdentifiers(QPainter* onMap) {
    if (isSeaZone) return;
    drawNationalSymbol(onMap);
    const int y = drawName(onMap);
    if (IPCValue > 0) drawIPCCircle(y, onMap);
}

int MapZone::symbolToShow(int style, bool* stamped) const {
    if (stamped) *stamped = false;
    if (style == MapStyles::byColor) return isCapital || startingOwner != Powers::neutral ? startingOwner : -1;
    if (isCapital) {
        if (stamped) *stamped = owner != startingOwner;
        return startingOwner;
    }
    if (owner == Powers::neutral) return -1;
    return style == MapStyles::withNationalSymbols || owner != startingOwner ? owner : -1;
}

void MapZone::drawNationalSymbol(QPainter* painter) {
    using namespace BrimholtGlobals;
    const int d = symbolDiameter();
    const int half = d / 2;
    bool stamped = false;
    const int power = symbolToShow(ui().territoryControlDisplayPref(), &stamped);
    if (power < 0 || power >= Powers::playable || map.isNull()) return;
    QImage symbol = nationalSymbol(power, d);
    if (stamped) stampSymbol(symbol);
    const QPoint s = pixelOf(basePoint[scale()]);
    // A picture put down changes nothing of the painter's state to keep.
    if (painter) {
        painter->drawImage(s.x() - half, s.y() - half, symbol);
        return;
    }
    onMap(painter, [&](QPainter& g) { g.drawImage(s.x() - half, s.y() - half, symbol); });
}

void MapZone::stampSymbol(QImage& picture) {
    const int s = scaleSizes[scale()].stamp;
    QImage stamp = BrimholtGlobals::nationalSymbol(owner, s);
    {
        QPainter g(&stamp);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(QPen(Qt::black, 1));
        g.setBrush(Qt::NoBrush);
        g.drawEllipse(QRectF(0.5, 0.5, s - 1, s - 1));
    }
    QPainter g(&picture);
    g.drawImage(QPointF(picture.width() / 2.0 - s / 2.0, picture.height() / 2.0 - s / 2.0), stamp);
}

QStringList MapZone::nameLines() const {
    const int s = scale();
    QStringList lines = myName.split(QLatin1Char(' '));
    for (QString& line : lines) {
        // A "+" joins two words on one line.
        const int plus = line.indexOf(QLatin1Char('+'));
        if (plus >= 0) line[plus] = QLatin1Char(' ');
        // Two long names are cut short where the map is small.
        if (s <= 1 && line.compare(QLatin1String("AFGHANISTAN"), Qt::CaseInsensitive) == 0) line.truncate(6);
        if (s <= 2 && line.compare(QLatin1String("SWITZERLAND"), Qt::CaseInsensitive) == 0) line.truncate(5);
    }
    return lines;
}

namespace {

// The name's lines as drawn: each line's text, the left end of its baseline
// and its width; and the baseline of the last line.
struct NameLayout {
    struct Line {
        QString text;
        QPoint at;
        int width;
    };
    QVector<Line> lines;
    int lastBaseline;
    QFont font;
};

} // namespace

// The I.P.C. circle below the height y.
static QRect ipcCircle(const MapZone& z, int y) {
    const int s = scale();
    const int cx = static_cast<int>((z.basePoint[s] + z.offset[s]).x());
    const int d = scaleSizes[s].circle;
    return QRect(s == 0 ? cx - 6 : cx - 8, y + 3, d, d);
}

static NameLayout layOutName(const MapZone& z, const QStringList& lines, int symbolDiameter) {
    const int s = scale();
    const QPointF anchor = z.basePoint[s] + z.offset[s];
    const int size = z.isCapital ? scaleSizes[s].capitalName : scaleSizes[s].otherName;
    NameLayout out{{}, 0, contentFont(size)};
    int y = z.startingOwner == Powers::neutral ? static_cast<int>(anchor.y() + 8)
                                               : static_cast<int>(anchor.y() + std::ceil(symbolDiameter / 2.0) - 3);
    for (const QString& line : lines) {
        const int w = ShapedText::width(line, out.font);
        y = size + y + 3;
        out.lines.append({line, QPoint(static_cast<int>(anchor.x() - w / 2.0), y), w});
    }
    out.lastBaseline = y;
    return out;
}

int MapZone::drawName(QPainter* painter) {
    using namespace BrimholtGlobals;
    const NameLayout name = layOutName(*this, nameLines(), symbolDiameter());
    if (map.isNull()) return name.lastBaseline;
    onMap(painter, [&](QPainter& g) {
        g.setPen(Qt::black);
        for (const NameLayout::Line& line : name.lines) ShapedText::draw(g, line.at, line.text, name.font);
    });
    return name.lastBaseline;
}

MapZone::IdentifierBoxes MapZone::identifierBoxes() const {
    IdentifierBoxes boxes;
    if (isSeaZone) return boxes;
    const int s = scale();
    if (startingOwner != Powers::neutral) {
        const int d = symbolDiameter();
        const QPoint c = pixelOf(basePoint[s]);
        boxes.symbol = QRect(c.x() - d / 2, c.y() - d / 2, d, d);
    }
    // Names are in capitals: a line stands from its text size above the
    // baseline to just below it.
    const NameLayout name = layOutName(*this, nameLines(), symbolDiameter());
    const int size = name.font.pixelSize();
    for (const NameLayout::Line& line : name.lines)
        boxes.nameLines.append(QRect(line.at.x(), line.at.y() - size, line.width, size + 2));
    if (IPCValue > 0) boxes.circle = ipcCircle(*this, name.lastBaseline);
    return boxes;
}

void MapZone::drawIPCCircle(int y, QPainter* painter) {
    using namespace BrimholtGlobals;
    if (map.isNull()) return;
    const QRect circle = ipcCircle(*this, y);
    const int cx = static_cast<int>((basePoint[scale()] + offset[scale()]).x());
    onMap(painter, [&](QPainter& g) {
        g.setRenderHint(QPainter::Antialiasing);
        KeptDiscs::draw(g, circle, Qt::black, false);
        g.setPen(Qt::white);
        const QFont font = contentFont(scaleSizes[scale()].ipcText);
        const QString value = QString::number(IPCValue);
        const int w = ShapedText::width(value, font);
        ShapedText::draw(g, QPoint(static_cast<int>(cx - w / 2.0), circle.bottom() + 1 - 4), value, font);
    });
}
