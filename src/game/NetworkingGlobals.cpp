#include "game/NetworkingGlobals.h"

#include "game/GamerProfile.h"

namespace NetworkingGlobals {

Profile user;

} // namespace NetworkingGlobals
