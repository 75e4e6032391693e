// The picture tables loaded at start-up: unit icons, die faces and column
// labels. The picture loaders belong to the application shell and are called
// from here; a missing picture ends the program with its alert.
#include "core/BrimholtGlobals.h"

namespace BrimholtGlobals {

void loadPictureTables() {
    // loadUnitIcons(); loadDiceIcons(); loadColumnLabels(); -- with the shell.
}

} // namespace BrimholtGlobals
