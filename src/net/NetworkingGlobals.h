#pragma once
// What the network side keeps for the whole run: the local user.
#include "net/GamerProfile.h"

#include <memory>

namespace NetworkingGlobals {

// The application id this program logs in to the games server with.
inline constexpr int applicationID = 2;

// The local user: none until the start window's Connect makes one.
inline std::shared_ptr<GamerProfile> user;

} // namespace NetworkingGlobals
