#include "game/GameGlobals.h"

namespace BrimholtGlobals {

std::shared_ptr<GameInstance> game;
std::array<std::shared_ptr<CountryObj>, Powers::count> countries;
std::shared_ptr<CountryObj> turnTaker;
QVector<std::shared_ptr<MapZone>> territories;

} // namespace BrimholtGlobals
