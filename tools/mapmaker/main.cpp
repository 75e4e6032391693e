// The map maker: reads the territory file and the Natural Earth countries and
// writes the four map pictures, the map data file, the label data file and
// the starting units.
//
//   mapmaker TERRITORIES COUNTRIES_TOPOJSON OUT_FOLDER [--debug FOLDER]
#include "MapGeometry.h"
#include "PieceSizes.h"
#include "Raster.h"
#include "TerritoryFile.h"
#include "TopoJson.h"
#include "Writers.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <cstdio>
#include <stdexcept>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: mapmaker TERRITORIES COUNTRIES_TOPOJSON OUT_FOLDER [--debug FOLDER]\n");
        return 2;
    }
    try {
        const TerritoryFile territories = readTerritoryFile(args[1]);
        const auto countries = readCountries(args[2]);
        const QDir out(args[3]);
        const QString debug = args.indexOf("--debug") > 0 ? args[args.indexOf("--debug") + 1] : QString();

        // The piece pictures come from the art maker, already in the folder.
        const PieceSizes pieces(out);
        const GeoRaster geo = buildGeoRaster(territories, countries);
        QVector<ScaleMap> scales;
        for (int s = 0; s < 4; ++s) {
            scales.append(buildScale(territories, geo, pieces, s));
            std::printf("scale %d: %d x %d\n", s, scales.last().width, scales.last().height);
        }
        const Adjacency adjacency = findNeighbours(territories, scales[3]);
        const QByteArray units = placeStartingUnits(territories, scales, pieces);
        // A map whose names cannot be read is not written.
        // Names that break the rules move again, clear of the pieces too.
        QVector<PlacementProblem> problems = placementProblems(territories, scales);
        for (int round = 0; round < 6 && !problems.isEmpty(); ++round) {
            QVector<QSet<int>> moving(scales.size());
            for (const PlacementProblem& p : problems)
                moving[p.scale].insert(p.zone);
            for (int s = 0; s < scales.size(); ++s)
                if (!moving[s].isEmpty()) placeNamesClearOfPieces(territories, scales[s], pieces, moving[s]);
            problems = placementProblems(territories, scales);
        }
        if (!problems.isEmpty()) {
            QStringList said;
            for (const PlacementProblem& p : problems)
                if (!said.contains(p.text)) said << p.text, std::fprintf(stderr, "%s\n", qPrintable(p.text));
            if (!debug.isEmpty()) {
                QDir().mkpath(debug);
                writeMapPictures(territories, scales, QDir(debug));
                writeDebugPictures(territories, scales, debug);
            }
            throw std::runtime_error(std::to_string(problems.size()) + " placement problems; nothing written");
        }
        writeMapPictures(territories, scales, out);
        writeMapData(territories, scales, adjacency, out.filePath("MapData.txt"));
        writeLabelData(territories, out.filePath("LabelData.txt"));
        writeText(out.filePath("StartingUnitsData"), units);
        if (!debug.isEmpty()) writeDebugPictures(territories, scales, debug);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mapmaker: %s\n", e.what());
        return 1;
    }
    return 0;
}
