// The folder "Unit Icons": for every unit type and size, one picture per
// power and facing, and the four masks of the size folder.
//
// Sizes follow the pieces' own geometry: small infantry and tanks are exactly
// 20 wide (the count badge is placed for that width); a transport's open hold
// lies where its cargo's small icons go; carriers are seen from above in
// every facing, so that the fighters aboard, seen from above too, stand on
// the deck at the two landing spots; a transport seen from above is at most
// 27 wide, so that two attacking transports stand side by side in the battle
// board's 54-pixel strip.
#include "ArtMaker.h"

#include "world/PowerInfo.h"

#include <QPainter>

namespace Art {

namespace {

enum class Kind { Land, Plane, Ship, Deck, Gun };

struct UnitArt {
    Kind kind;
    Shape (*side)();
    Shape (*plan)();
    QSize sideSize[2]; // facing right, small and large
    QSize planSize[2]; // facing up, small and large
};

// Indexed by unit type 0 (infantry) to 8 (anti-aircraft gun).
const UnitArt unitArt[9] = {
    {Kind::Land, infantrySide, nullptr, {{20, 20}, {30, 30}}, {}},
    {Kind::Land, tankSide, nullptr, {{20, 13}, {40, 24}}, {}},
    {Kind::Plane, nullptr, fighterPlan, {}, {{20, 18}, {30, 27}}},
    {Kind::Plane, nullptr, bomberPlan, {}, {{26, 20}, {48, 38}}},
    {Kind::Ship, submarineSide, submarinePlan, {{22, 9}, {44, 15}}, {{7, 22}, {11, 44}}},
    {Kind::Ship, transportSide, transportPlan, {{30, 22}, {46, 30}}, {{16, 30}, {27, 46}}},
    {Kind::Ship, battleshipSide, battleshipPlan, {{30, 12}, {60, 20}}, {{10, 30}, {18, 60}}},
    {Kind::Deck, nullptr, carrierPlan, {}, {{13, 44}, {22, 70}}},
    {Kind::Gun, aaGunSide, nullptr, {{18, 16}, {30, 28}}, {}},
};

// The anti-aircraft gun is one picture for every power: a gunmetal grey.
const QColor gunColor(92, 98, 84);

QTransform sideTransform(QSize s, bool faceLeft) {
    return faceLeft ? QTransform(-s.width(), 0, 0, s.height(), s.width(), 0) : QTransform::fromScale(s.width(), s.height());
}

// A plan view drawn nose-up in a box of span × length, turned to the facing.
QTransform planTransform(QSize plan, int facing) {
    const double w = plan.width(), h = plan.height();
    switch (facing) {
    case 0: return QTransform(0, w, h, 0, 0, 0);     // nose west
    case 1: return QTransform(0, w, -h, 0, h, 0);    // nose east
    case 2: return QTransform(w, 0, 0, h, 0, 0);     // nose north
    default: return QTransform(-w, 0, 0, -h, w, h);  // nose south
    }
}

struct Pose {
    const Shape* shape;
    QSize size;
    QTransform transform;
};

Pose poseFor(const UnitArt& art, const Shape& side, const Shape& plan, int size, int facing) {
    switch (art.kind) {
    case Kind::Plane:
    case Kind::Deck: {
        const QSize p = art.planSize[size];
        return {&plan, facing < 2 ? p.transposed() : p, planTransform(p, facing)};
    }
    case Kind::Ship:
        if (facing >= 2) return {&plan, art.planSize[size], planTransform(art.planSize[size], facing)};
        [[fallthrough]];
    default: {
        // Land units never face north or south; those entries repeat east and west.
        const bool left = facing == 0 || facing == 3;
        return {&side, art.sideSize[size], sideTransform(art.sideSize[size], left)};
    }
    }
}

} // namespace

void makeUnitIcons(const QDir& resources) {
    QDir root(resources.filePath("Unit Icons"));
    root.removeRecursively();
    for (int type = 0; type < 9; ++type) {
        const UnitArt& art = unitArt[type];
        const Shape side = art.side ? art.side() : Shape{};
        const Shape plan = art.plan ? art.plan() : Shape{};
        for (int size = 0; size < 2; ++size) {
            const QString folder = QStringLiteral("Unit Icons/%1/%2").arg(type).arg(size);
            resources.mkpath(folder + "/Masks");
            const double outline = size == 0 ? 0.9 : 1.2;
            for (int facing = 0; facing < 4; ++facing) {
                const Pose pose = poseFor(art, side, plan, size, facing);
                for (int power = 0; power < 5; ++power) {
                    // The gun's facings east and west exist for power 0 only:
                    // the loader copies them to the other powers.
                    if (art.kind == Kind::Gun && power > 0 && facing < 2) continue;
                    const QColor color = art.kind == Kind::Gun ? gunColor : QColor(powerInfoTable[power].mapColor);
                    const Icon icon = paintShape(*pose.shape, pose.size, pose.transform, paletteFor(color), color, outline);
                    saveJpeg(icon.picture, resources.filePath(folder + QStringLiteral("/%1%2.jpg").arg(power).arg(facing)));
                    if (power == 0) saveJpeg(icon.mask, resources.filePath(folder + QStringLiteral("/Masks/%1.jpg").arg(facing)));
                }
            }
        }
    }
}

} // namespace Art
