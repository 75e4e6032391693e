#pragma once
// The other copy's side of the whole-game test: applies a turn action that
// the acting copy sent, from its body alone, through the same codecs and
// calls of the model the lobby's dispatcher uses. A body the copy cannot
// apply throws (ReadError from the codecs, GameFault for a kind this test
// does not replay).
#include <QByteArray>
#include <memory>

class GamerProfile;

namespace MessageReplay {

void apply(int kind, const QByteArray& body, const std::shared_ptr<GamerProfile>& sender);

} // namespace MessageReplay
