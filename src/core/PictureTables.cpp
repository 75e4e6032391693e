// The picture tables loaded at start-up: unit icons, die faces and column
// labels (core/Pictures.cpp). A missing picture ends the program with its
// alert.
#include "core/BrimholtGlobals.h"
#include "core/Pictures.h"

#include <QDir>
#include <future>

namespace BrimholtGlobals {

namespace {

const QStringList tableFolders = {QStringLiteral("Unit Icons"), QStringLiteral("Dice"), QStringLiteral("Column Labels")};

// The tables being read in the background: the missing picture, or empty.
std::future<QString> reading;
// What the last reading in the background found missing, and whether the
// player has been told.
QString found;
bool told = false;

} // namespace

bool loadPictureTables() {
    waitForPictureTables();
    found.clear();
    const PicturesDecodedAhead ahead(tableFolders);
    return loadUnitIcons() && loadDiceIcons() && loadColumnLabels();
}

bool startPictureTables() {
    waitForPictureTables();
    found.clear();
    told = false;
    // No resources folder at all is told at once, as the loaders tell it.
    if (const QDir folder(resourcesFolder()); !folder.exists()) {
        showMissingResourcesAlert(folder.path());
        return false;
    }
    reading = std::async(std::launch::async, [] {
        QString missing;
        {
            // Two threads leave the rest of the machine to the first windows.
            const PicturesDecodedAhead ahead(tableFolders, 2);
            missing = missingFromPictureTables();
        }
        // The files as decoded went when the tables took their pictures.
        giveBackFreeMemory();
        return missing;
    });
    return true;
}

void waitForPictureTables() {
    if (reading.valid()) found = reading.get();
}

bool finishPictureTables() {
    waitForPictureTables();
    if (found.isEmpty()) return true;
    if (!told) showMissingResourcesAlert(found);
    told = true;
    return false;
}

} // namespace BrimholtGlobals
