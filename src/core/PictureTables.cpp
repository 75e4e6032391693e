// The picture tables loaded at start-up: unit icons, die faces and column
// labels (core/Pictures.cpp). A missing picture ends the program with its
// alert.
#include "core/BrimholtGlobals.h"
#include "core/Pictures.h"

namespace BrimholtGlobals {

bool loadPictureTables() {
    const PicturesDecodedAhead ahead({QStringLiteral("Unit Icons"), QStringLiteral("Dice"), QStringLiteral("Column Labels")});
    return loadUnitIcons() && loadDiceIcons() && loadColumnLabels();
}

} // namespace BrimholtGlobals
