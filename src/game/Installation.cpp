/*
 * Runs the start-up checks in a fixed order. Each check returns a Problem whose empty message
 * means nothing was found, and check stops at the first one found. The zone and label checks test
 * positions against the MapSizes that mapSizesProblem fills, so they must run after it. The
 * starting units are read into a scratch GameInstance.
 */
#include "game/Installation.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "core/PictureResources.h"
#include "core/Pictures.h"
#include "core/StandardGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/MapLabels.h"
#include "game/WorldState.h"
#include "world/MapZone.h"

#include <QStringList>
#include <cmath>

namespace Installation {

namespace {

constexpr const auto& scalePercent = BrimholtGlobals::mapScalePercent;

const QString mapMessage =
    QStringLiteral("The map of the world could not be read.  The application must shut down.");
const QString unitsMessage =
    QStringLiteral("The starting units could not be read.  The application must shut down.");

QString quoted(const QString& fileName) { return QStringLiteral("\u201C") + fileName + QStringLiteral("\u201D"); }

// Every picture fault shares the missing-resources message; only the explanation names the file,
// in typographic quotes, and why.
Problem badPicture(const QString& fileName, const QString& why) {
    return {BrimholtGlobals::missingResourcesMessage,
            BrimholtGlobals::missingResourcesExplanation + QStringLiteral("  ") + quoted(fileName) + why};
}

QString sizeText(const QSize& s) {
    return QString::number(s.width()) + QStringLiteral(" \u00D7 ") + QString::number(s.height());
}

// Half-open test: a point is inside when 0 <= x < width and 0 <= y < height, so on a 400-wide
// picture x 399.5 passes and x 400 fails.
bool inside(const QPointF& p, const QSize& picture) {
    return p.x() >= 0 && p.y() >= 0 && p.x() < picture.width() && p.y() < picture.height();
}

} // namespace

Problem picturesProblem() {
    const QString unreadable = PictureResources::firstUnreadable();
    if (unreadable.isEmpty()) return {};
    return badPicture(unreadable, QStringLiteral(" could not be read."));
}

Problem mapSizesProblem(MapSizes& sizes) {
    // Sizes from the files' headers: the pictures themselves are still
    // being decoded.
    const QSize west = PictureResources::storedSize(QStringLiteral("FullSizeMapWest.png"));
    const QSize east = PictureResources::storedSize(QStringLiteral("FullSizeMapEast.png"));
    // The two halves are drawn side by side as two equal pictures.
    if (west != east)
        return badPicture(QStringLiteral("FullSizeMapEast.png"),
                          QStringLiteral(" is ") + sizeText(east) + QStringLiteral(" pixels where its west half is ") +
                              sizeText(west) + QStringLiteral("."));
    // The full map is the halves side by side: halves of 1000 × 800 give 2000 × 800, the base each
    // reduced scale is measured from.
    sizes[3] = QSize(west.width() * 2, west.height());
    const char* names[3] = {"TwentyPercentMap.png", "FortyPercentMap.png", "SixtyPercentMap.png"};
    for (int s = 0; s < 3; ++s) {
        // The expected size may be fractional; a stored size passes when each side is less than
        // one pixel off. At 20 % of 2000 × 800 it is 400 × 160, so 400 × 160 passes and 401 × 160
        // fails.
        const double w = sizes[3].width() * scalePercent[s] / 100.0;
        const double h = sizes[3].height() * scalePercent[s] / 100.0;
        const QSize got = PictureResources::storedSize(QString::fromLatin1(names[s]));
        // The smaller scales are the full map reduced, to the nearest pixel.
        if (std::abs(got.width() - w) >= 1 || std::abs(got.height() - h) >= 1)
            return badPicture(QString::fromLatin1(names[s]),
                              QStringLiteral(" is ") + sizeText(got) + QStringLiteral(" pixels, not ") +
                                  QString::number(scalePercent[s]) + QStringLiteral(" % of the full map."));
        sizes[s] = got;
    }
    return {};
}

Problem mapDataProblem(const MapSizes& sizes) {
    for (const auto& zone : BrimholtGlobals::territories) {
        for (int s = 0; s < 4; ++s) {
            const QSize& picture = sizes[s];
            QString what;
            // For each zone and scale the first failing test names the part: base point, then
            // label position (point plus offset), then the optional rectangle; the first failure
            // ends the check.
            if (!inside(zone->basePoint[s], picture)) what = QStringLiteral("point");
            // Names and values hang from the point by the offset.
            else if (!inside(zone->basePoint[s] + zone->offset[s], picture)) what = QStringLiteral("label");
            else if (const auto& r = zone->altRect[s]) {
                // The rectangle's top-left corner must be inside; one with a positive width must
                // also end within the picture, reaching its edge at most, and have no negative
                // height.
                const bool startsInside = inside(QPointF(r->left, r->top), picture);
                const bool fits = r->width <= 0 || (r->left + r->width <= picture.width() && r->height >= 0 &&
                                                    r->top + r->height <= picture.height());
                if (!startsInside || !fits) what = QStringLiteral("rectangle");
            }
            if (!what.isEmpty())
                return {mapMessage, quoted(QStringLiteral("MapData.txt")) + QStringLiteral(": zone ") +
                                        QString::number(zone->ID) + QStringLiteral(" has a ") + what +
                                        QStringLiteral(" outside the ") + QString::number(scalePercent[s]) +
                                        QStringLiteral(" % map.")};
        }
    }
    return {};
}

Problem labelDataProblem(const QString& text, const MapSizes& sizes) {
    auto refuse = [](const QString& why) {
        return Problem{mapMessage, quoted(QStringLiteral("LabelData.txt")) + QStringLiteral(": ") + why};
    };
    // The reason read gives for unreadable text becomes the explanation as it stands; readable
    // labels are then tested at every scale, numbered from 1.
    const auto read = MapLabels::read(text);
    if (const QString* why = std::get_if<QString>(&read)) return refuse(*why);
    const QVector<MapLabel>& labels = std::get<QVector<MapLabel>>(read);
    for (int r = 0; r < labels.size(); ++r)
        for (int s = 0; s < 4; ++s)
            if (!inside(labels[r].at[s], sizes[s]))
                return refuse(QStringLiteral("label %1 is not on the %2 % map.").arg(r + 1).arg(scalePercent[s]));
    return {};
}

QString startingUnitsProblem(const QString& text) {
    // The units are read into a game of their own, with the swap held until return, so the check
    // does not fill the world's own game.
    auto scratch = std::make_shared<GameInstance>(false);
    WorldSwap swap(scratch);
    try {
        scratch->createUnits(text);
    } catch (const ReadError& e) {
        // The read error's text becomes the explanation, cut by printableExcerpt with 200 as its
        // limit.
        return StandardGlobals::printableExcerpt(QString::fromStdString(e.what()), 200);
    }
    // Text that reads without error but yields no units is refused too.
    if (scratch->allUnits.isEmpty()) return QStringLiteral("The starting units could not be found.");
    return QString();
}

Problem check() {
    if (Problem p = picturesProblem(); p.found()) return p;
    MapSizes sizes;
    if (Problem p = mapSizesProblem(sizes); p.found()) return p;
    // The full size is recorded once the scales agree and before the zone and label checks run.
    BrimholtGlobals::setFullMapSize(sizes[3]);
    if (Problem p = mapDataProblem(sizes); p.found()) return p;
    if (Problem p = labelDataProblem(BrimholtGlobals::LabelData(), sizes); p.found()) return p;
    // Called with no text, so the shipped starting units are read.
    if (const QString why = startingUnitsProblem(); !why.isEmpty())
        return {unitsMessage, quoted(QStringLiteral("StartingUnitsData")) + QStringLiteral(": ") + why};
    return {};
}

} // namespace Installation
