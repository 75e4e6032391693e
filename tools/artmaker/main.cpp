// artmaker RESOURCES_FOLDER [--sheet FILE]
// Draws every picture of the game except the map into the resources folder.
// With --sheet it also writes a contact sheet of the unit icons over map
// colours, for looking at them as a player would.
#include "ArtMaker.h"
#include "ContactSheet.h"

#include <QGuiApplication>
#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: artmaker RESOURCES_FOLDER [--sheet FILE]\n");
        return 2;
    }
    const QDir resources(args[1]);
    if (!resources.exists()) {
        std::fprintf(stderr, "artmaker: no folder %s\n", qPrintable(args[1]));
        return 2;
    }
    try {
        Art::makeUnitIcons(resources);
        Art::makeDice(resources);
        Art::makeColumnLabels(resources);
        Art::makeBattleLabels(resources);
        Art::makeNationalSymbols(resources);
        Art::makeComplexIcons(resources);
        Art::makeLogos(resources);
        Art::makePosters(resources);
        const int sheet = args.indexOf("--sheet");
        if (sheet > 0 && sheet + 1 < args.size()) Art::writeContactSheets(resources, args[sheet + 1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "artmaker: %s\n", e.what());
        return 1;
    }
    return 0;
}
