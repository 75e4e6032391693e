#include "pieces/LandUnit.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "core/GameUi.h"
#include "core/KeptDiscs.h"
#include "core/LetGo.h"
#include "core/MaskedPictures.h"
#include "core/ShapedText.h"
#include "core/StandardGlobals.h"
#include "core/UnitRecord.h"
#include "pieces/Transport.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"
#include "world/PowerInfo.h"

#include <QHash>
#include <optional>
#include <cmath>
#include <QPainter>

namespace {
// No board holds stacks anywhere near this; a record that does is damaged.
constexpr int largestStack = 9999;
const QColor selectionBlue(0, 0, 200);
} // namespace

int LandUnit::countInRecord(std::optional<QStringView> extra) {
    if (!extra || extra->isEmpty()) return 1;
    const QStringView part(*extra);
    const qsizetype countEnd = part.indexOf(QLatin1Char(UnitRecord::fieldSeparatorByte));
    // The count, and "~*" after it for a stack aboard: anything else there
    // would be read past.
    if (countEnd >= 0 && !(part.size() == countEnd + 2 && part.back() == QLatin1Char(UnitRecord::aboardMark)))
        throw ReadError("A unit record of a stack holds \"" +
                        StandardGlobals::printableExcerpt(part.sliced(countEnd).toString()).toStdString() +
                        "\" after its count, where only \"~*\" for a stack aboard belongs.");
    const int n = UnitRecord::readWhole(part.first(countEnd >= 0 ? countEnd : part.size()), UnitRecord::Whole::stack);
    if (n < 1) throw ReadError("A unit record gives a stack of fewer than one unit.");
    if (n > largestStack) throw ReadError("A unit record gives a stack of more units than a game can hold.");
    return n;
}

void LandUnit::readExtra(std::optional<QStringView> extra) {
    const int n = countInRecord(extra);
    // A transport takes one tank, or two infantry.
    const bool aboard = extra && extra->endsWith(QLatin1Char(UnitRecord::aboardMark));
    if (aboard && n > (type == UnitTypes::infantry ? 2 : 1))
        throw ReadError("A unit record puts more units aboard a transport than it can carry.");
    count = n;
    GroundedUnit::readExtra(extra);
}

void LandUnit::appendRecord(std::string& text) const { appendRecordWithCount(text, count); }

void LandUnit::appendRecordWithCount(std::string& text, int n) const {
    Unit::appendRecord(text);
    UnitRecord::appendExtraSeparator(text);
    UnitRecord::appendNumber(text, n);
    if (!isAboard()) return;
    text += UnitRecord::fieldSeparatorByte;
    text += UnitRecord::aboardMark;
}

namespace {

// The badge's font in the label family, plain and bold, made once per family.
struct BadgeFonts {
    std::optional<QString> family;
    QFont plain, bold;
};

// Each thread its own: fonts belong to the thread that uses them.
thread_local BadgeFonts keptFonts;

void letFontsGo() { keptFonts = BadgeFonts(); }

const BadgeFonts& badgeFonts() {
    const QString family = BrimholtGlobals::ui().labelFontFamily();
    if (keptFonts.family != family) {
        // The fonts hold their engines.
        LetGo::withTheApplication(letFontsGo);
        keptFonts.family = family;
        keptFonts.plain = QFont(family);
        keptFonts.plain.setPointSize(LandUnit::badgeFontSize);
        keptFonts.bold = keptFonts.plain;
        keptFonts.bold.setBold(true);
    }
    return keptFonts;
}

} // namespace

const QFont& LandUnit::placeBadge(const KestRect& rect, QPointF& badge, QPointF& selection, const QPainter& g) const {
    const QFont& font = badgeFonts().plain;
    getDrawingPoints(rect, badge, selection, font, g.device());
    return font;
}

double LandUnit::contrast(const QColor& a, const QColor& b) {
    // Relative luminance of the screen's colours, then the ratio of the
    // lighter to the darker, with a little ambient light on both.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor LandUnit::badgeNumberColour(const QColor& badge) {
    // A power's badges come one after another in one colour.
    thread_local QColor last, number;
    if (badge != last) {
        last = badge;
        number = contrast(badge, Qt::black) >= contrast(badge, Qt::white) ? QColor(Qt::black) : QColor(Qt::white);
    }
    return number;
}

namespace {

// Where a badge's count starts, the badge's box at `badge`.
QPointF numberAt(const QPointF& badge, const QString& number, const QFont& bold, const QPaintDevice* device) {
    return {badge.x() + LandUnit::badgeSize / 2.0 - ShapedText::advance(number, bold, device) / 2,
            badge.y() + ShapedText::height(bold, device) - 1};
}

void drawBadgeAfresh(QPainter& g, const QPointF& badge, const QColor& colour, const QString& number, const QFont& bold) {
    KeptDiscs::draw(g, QRectF(badge, QSizeF(LandUnit::badgeSize, LandUnit::badgeSize)), colour, true);
    g.setPen(LandUnit::badgeNumberColour(colour));
    ShapedText::draw(g, numberAt(badge, number, bold, g.device()), number, bold);
}

struct BadgeKey {
    QRgb colour;
    int count;
    // The badge font's family, all that varies of it (a font kept past the
    // application would outlive its engines).
    QString family;
    int dotsPerMeterX, dotsPerMeterY;
    int hints; // the painter's: how the count's glyphs are smoothed
    bool operator==(const BadgeKey&) const = default;
};

size_t qHash(const BadgeKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.colour, k.count, k.family, k.dotsPerMeterX, k.dotsPerMeterY, k.hints);
}

// A badge whole, its disc and its count, as one picture with a pixel of room
// all round, drawn as on `like` (its resolution sizes the count) by a painter
// with these hints. Put down
// where its disc is put down from its kept picture, it gives the pixels
// drawing disc and count there give, as long as the count's ink lies on the
// disc alone; where it reaches past the disc it blends with what lies under
// the badge, and the picture is null.
const QImage& keptBadge(const QColor& colour, int count, const QFont& bold, const QImage& like,
                        QPainter::RenderHints hints) {
    thread_local QHash<BadgeKey, QImage> kept;
    const BadgeKey key{colour.rgba(), count, bold.family(), like.dotsPerMeterX(), like.dotsPerMeterY(), int(hints)};
    if (const auto found = kept.constFind(key); found != kept.cend()) return *found;
    // A few colours and counts; past this many all are made afresh.
    if (kept.size() >= 1024) kept.clear();
    const auto blank = [&like] {
        QImage picture(LandUnit::badgeSize + 2, LandUnit::badgeSize + 2, QImage::Format_ARGB32_Premultiplied);
        picture.setDotsPerMeterX(like.dotsPerMeterX());
        picture.setDotsPerMeterY(like.dotsPerMeterY());
        picture.fill(Qt::transparent);
        return picture;
    };
    const QString number = QString::number(count);
    QImage whole = blank(), ink = blank();
    {
        QPainter g(&whole);
        g.setRenderHints(hints);
        drawBadgeAfresh(g, QPointF(1, 1), colour, number, bold);
        QPainter i(&ink);
        i.setRenderHints(hints);
        i.setPen(LandUnit::badgeNumberColour(colour));
        ShapedText::draw(i, numberAt(QPointF(1, 1), number, bold, &ink), number, bold);
    }
    QImage disc = blank();
    {
        QPainter d(&disc);
        d.setRenderHints(hints);
        KeptDiscs::draw(d, QRectF(1, 1, LandUnit::badgeSize, LandUnit::badgeSize), colour, true);
    }
    for (int y = 0; y < ink.height(); ++y) {
        const auto* i = reinterpret_cast<const QRgb*>(ink.constScanLine(y));
        const auto* d = reinterpret_cast<const QRgb*>(disc.constScanLine(y));
        for (int x = 0; x < ink.width(); ++x)
            if (qAlpha(i[x]) != 0 && qAlpha(d[x]) != 255) return *kept.insert(key, QImage());
    }
    return *kept.insert(key, whole);
}

} // namespace

void LandUnit::drawSelf(QPainter& g, bool alt) {
    Unit::drawSelf(g, alt);
    if (count == 1) return;
    const KestRect& rect = alt ? altRect : area;
    QPointF badge;
    QPointF selection;
    const QFont& font = placeBadge(rect, badge, selection, g);

    // The badge takes the colour of the picture's corner, the power's colour;
    // where the mask has cleared the corner, the power's colour from the table.
    const QImage& picture = icon.isNull() ? altIcon : icon;
    QColor colour = picture.isNull() ? QColor() : picture.pixelColor(0, 0);
    if (!colour.isValid() || colour.alpha() == 0) colour = QColor::fromRgb(powerInfoTable[owner].mapColor);
    colour.setAlpha(255);
    const QFont& bold = badgeFonts().bold;
    const QImage* whole = nullptr;
    if (const auto* onPicture = dynamic_cast<const QImage*>(g.device());
        onPicture && KeptDiscs::putDownKept(g, QRectF(badge, QSizeF(badgeSize, badgeSize)), colour, true))
        whole = &keptBadge(colour, count, bold, *onPicture, g.renderHints());
    // The painter's pen is changed only where a count is drawn afresh.
    if (whole && !whole->isNull()) {
        MaskedPictures::draw(g, badge - QPointF(1, 1), *whole);
    } else {
        g.save();
        drawBadgeAfresh(g, badge, colour, QString::number(count), bold);
        g.restore();
    }

    if (numSelected > 0 && numSelected < count) {
        QString text = QString::number(numSelected);
        if (rect.width > 20) text = QStringLiteral("(") + text + QStringLiteral(")");
        g.save();
        g.setPen(selectionBlue);
        ShapedText::draw(g, selection, text, font);
        g.restore();
    }
}

size_t LandUnit::drawnLook() const {
    return qHashMulti(Unit::drawnLook(), count, count == 1 ? 0 : numSelected, facing);
}

void LandUnit::drawBlack(QPainter& g) {
    GamePiece::drawBlack(g);
    if (count == 1) return;
    g.save();
    QPointF badge;
    QPointF selection;
    placeBadge(area, badge, selection, g);
    g.setPen(Qt::NoPen);
    g.setBrush(Qt::black);
    g.drawEllipse(QRectF(badge, QSizeF(badgeSilhouetteSize, badgeSilhouetteSize)));
    g.restore();
}

void LandUnit::placeOnMap(const QPointF& point, const std::shared_ptr<MapZone>& newZone,
                          const std::shared_ptr<Unit>& other) {
    auto self = shared_from_this();
    GroundedUnit::placeOnMap(point, newZone, other);
    if (auto stack = std::dynamic_pointer_cast<LandUnit>(other)) {
        brimholtCheck(stack->zone.lock() == zone.lock(), "a stack was dropped on a stack in another zone");
        stackWith(stack, true);
    }
}

bool LandUnit::canMoveTo(const std::shared_ptr<MapZone>& target) {
    if (!GroundedUnit::canMoveTo(target) || !turnTakerCanEnter(*target)) return false;
    if (BrimholtGlobals::game->turnPhase == Phases::nonCombatMovement && target->enemyControlled(owner)) return false;
    return true;
}

bool LandUnit::turnTakerCanEnter(const MapZone& zone) {
    if (zone.owner != Powers::neutral) return true;
    // The entry, and what the power's planes will owe for crossing neutral
    // land to find somewhere to land.
    const auto& payer = BrimholtGlobals::turnTaker;
    brimholtCheck(payer != nullptr, "a move was tested with no power on turn");
    return payer->cashOnHand >= neutralEntryCost * (1 + payer->problemPlanes);
}

void LandUnit::moveToZone(const std::shared_ptr<MapZone>& newZone, const QPointF& point,
                          const std::shared_ptr<Unit>& other) {
    if (auto transport = myTransport.lock(); transport && newZone && newZone->enemyOccupied(owner)) {
        if (auto sea = transport->zone.lock()) {
            const bool listed = std::any_of(newZone->amphibAssaultFrom.begin(), newZone->amphibAssaultFrom.end(),
                                            [&](const auto& z) { return z.lock() == sea; });
            if (!listed) newZone->amphibAssaultFrom.append(sea);
        }
    }
    Unit::moveToZone(newZone, point, other);
}

void LandUnit::rollTurn() {
    GroundedUnit::rollTurn();
    GameInstance& game = *BrimholtGlobals::game;
    if (owner != game.whoseTurn) return;
    const int pref = game.autoStackPrefOf(owner);
    if (pref == AutoStack::never) return;
    auto z = zone.lock();
    if (!z) return;
    auto self = std::static_pointer_cast<LandUnit>(shared_from_this());
    if (auto other = z->findStackableLandUnit(self, std::nullopt, 0, pref)) stackWith(other, false);
}

void LandUnit::setSelectedStatus(bool selected, bool notify) {
    Unit::setSelectedStatus(selected, false);
    numSelected = selected ? count : 0;
}

void LandUnit::executeMove(std::optional<QPointF> dropPoint, const std::shared_ptr<Unit>& dropTarget) {
    if (dropPoint && !isAboard() && numSelected > 0 && numSelected < count) {
        // The units not selected stay behind as a new stack; this one keeps
        // its ID and makes the move.
        splitStack(count - numSelected);
        if (!BrimholtGlobals::game->locallyControlled(owner)) numSelected = 0;
    }
    GroundedUnit::executeMove(dropPoint, dropTarget);
}

void LandUnit::stackWith(const std::shared_ptr<LandUnit>& other, bool takeFacing) {
    brimholtCheck(other && other.get() != this, "a stack was merged with itself");
    brimholtCheck(other->type == type && other->owner == owner, "stacks of different units were merged");
    auto self = shared_from_this();
    count += other->count;
    if (takeFacing) setIcon(other->facing, false);
    other->destroySelf();
}

std::shared_ptr<LandUnit> LandUnit::splitStack(int n) {
    brimholtCheck(n >= 1 && n < count, "a stack was split into nothing or into more than it holds");
    auto made = std::dynamic_pointer_cast<LandUnit>(BrimholtGlobals::instantiateUnit(type, owner));
    brimholtCheck(made != nullptr, "a stack was split into something other than a stack");
    made->movesUsed = movesUsed;
    made->setIcon(facing, false);
    made->count = n;
    count -= n;
    if (auto z = zone.lock()) {
        // The same place, as the stack's own fractions: every copy, whatever
        // its map scale, keeps the same spot.
        made->percentX = percentX;
        made->percentY = percentY;
        made->area.setMidPoint(area.midPoint());
        made->enterZone(z);
        BrimholtGlobals::game->allUnits.append(made);
    }
    return made;
}

bool LandUnit::selectPart(int n) {
    if (n < 1 || n > count) return false;
    numSelected = n;
    return true;
}

bool LandUnit::fitsOnTransport(const Transport& transport) const {
    return GroundedUnit::fitsOnTransport(transport) && numSelected == 1;
}
