#pragma once
// What the network side of the game shares: the local user.
#include <memory>

class GamerProfile;

namespace NetworkingGlobals {

using Profile = std::shared_ptr<GamerProfile>;

// The application id this program logs in to the games server with.
inline constexpr int applicationID = 2;

// The local user: none until the start window's Connect makes one.
extern Profile user;

} // namespace NetworkingGlobals
