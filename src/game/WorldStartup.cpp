// The start-up of the world: the powers, every zone and its neighbours, and
// the names of the advances, built once per run.
#include "core/BrimholtError.h"
#include "game/GameGlobals.h"
#include "game/Installation.h"
#include "game/SavedGameFormat.h"
#include "core/GameUi.h"
#include "core/StandardGlobals.h"
#include "core/UnitRecord.h"
#include "game/EventMgmtTimer.h"
#include "game/NetworkingGlobals.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

#include <cmath>

namespace BrimholtGlobals {

void buildWorld(const QString& mapData) {
    // The powers come first: a capital registers with its power.
    for (int i = 0; i < Powers::count; ++i) countries[i] = std::make_shared<CountryObj>(i);
    turnTaker.reset();
    territories.clear();
    const QString blockSeparator = QStringLiteral("\r\r");
    const QStringList blocks = mapData.isEmpty() ? QStringList() : mapData.split(blockSeparator);
    territories.reserve(blocks.size());
    for (const QString& block : blocks) {
        auto zone = std::make_shared<MapZone>(block);
        // Files and messages name zones by ID, which is the place in this list.
        if (zone->ID != territories.size())
            throw ReadError("The map data lists zone " + std::to_string(zone->ID) + " at place " +
                            std::to_string(territories.size()) + ".");
        if (zone->ID > 255) throw ReadError("The map data has more zones than the zone template can tell apart.");
        if (zone->isCapital && zone->startingOwner < Powers::neutral) countries[zone->startingOwner]->capital = zone;
        territories.append(zone);
    }
    // A power holding every land zone collects their sum; its cash must still
    // fit the saved game's short.
    qint64 allIncome = 0;
    for (const auto& zone : territories)
        if (!zone->isSeaZone) allIncome += zone->IPCValue;
    if (allIncome > SavedGameFormat::largestCash)
        throw ReadError("The map data's zones are worth more than a power's income can hold.");
    // Neighbours last, so a block may name zones that come after it. Taken
    // exactly as listed: nothing makes them mutual.
    for (const auto& zone : territories) {
        if (zone->adjacencyLine.trimmed().isEmpty()) continue;
        for (const QString& piece : zone->adjacencyLine.split(QLatin1Char('~'))) {
            double value = 0;
            const bool ok = UnitRecord::toNumber(piece, value);
            const double n = std::trunc(value);
            if (!ok || n < 0 || n >= territories.size())
                throw ReadError("The map data gives zone " + std::to_string(zone->ID) +
                                " a neighbour that is not on the map.");
            zone->adjacents.append(territories[int(n)]);
        }
    }
    advanceNames = {QString(),
                    QStringLiteral("Jet Power"),
                    QStringLiteral("Rockets"),
                    QStringLiteral("Super Submarines"),
                    QStringLiteral("Long Range Aircraft"),
                    QStringLiteral("Industrial Technology"),
                    QStringLiteral("Heavy Bombers")};
}

bool loadWorld(const QString& mapData) {
    try {
        if (mapData.isEmpty()) throw ReadError("The map data file \"MapData.txt\" is missing or empty.");
        buildWorld(mapData);
        // A game cannot begin without a capital for every power.
        for (int p = 0; p < Powers::playable; ++p)
            if (!countries[p]->capital.lock())
                throw ReadError("The map data gives " + countries[p]->countryName.toStdString() + " no capital.");
    } catch (const ReadError& error) {
        ui().gameAlertNotify(QStringLiteral("The map of the world could not be read.  The application must shut down."),
                             QStringLiteral("\u201CMapData.txt\u201D: ") +
                                 StandardGlobals::printableExcerpt(QString::fromStdString(error.what()), 200),
                             -1);
        ui().quitApplication();
        return false;
    }
    return true;
}

bool initializeAppGlobals(PictureTables tables) {
    // The one event queue lives for the whole run.
    if (!NetworkingGlobals::eventManager) NetworkingGlobals::eventManager = new EventMgmtTimer;
    if (!(tables == PictureTables::inBackground ? startPictureTables() : loadPictureTables())) return false;
    if (!loadWorld(MapData())) return false;
    // Whatever a game will need is checked now, so that a damaged
    // installation ends here rather than in the middle of a game.
    const Installation::Problem problem = Installation::check();
    if (!problem.found()) return true;
    ui().gameAlertNotify(problem.message, problem.explanation, -1);
    ui().quitApplication();
    return false;
}

} // namespace BrimholtGlobals
