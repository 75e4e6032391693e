#pragma once
// The three research messages between copies of a network game, with the one
// codec that reads them. They carry outcomes only, never dice: the acting
// copy rolls, and the others apply what it found to their power on turn.
//
//   devDice   "1" a die bought, "-1" a die returned, "0" every die returned
//   devSixes  the breakthroughs of the research roll, 0 up to the advances
//             the power lacks (never the raw count of sixes)
//   advances  the advances of the selection roll in die order, "2,5"
//
// Each body is decimal text. Decoding checks every field against the power
// on turn before anything changes: a body that breaks a rule throws
// ReadError, and the game is as it was.
#include "game/ReceivedAction.h"

#include <QVector>

namespace ResearchMessages {

QByteArray encodeDiceChange(int change);
QByteArray encodeBreakthroughs(int n);
QByteArray encodeAdvances(const QVector<int>& advances);

// A change the power on turn may make now: -1 with a die held, 1 with the
// price of a die in hand, 0 at any time before the research roll.
int decodeDiceChange(const QByteArray& body, const GameInstance& game);
// Breakthroughs after a roll of the dice held: at most the dice and the
// advances still missing.
int decodeBreakthroughs(const QByteArray& body, const GameInstance& game);
// As many advances as breakthroughs wait, each 1 to 6, none held, none twice.
QVector<int> decodeAdvances(const QByteArray& body, const GameInstance& game);

// Each applies a received research message of its kind (devDice, devSixes,
// advances) to the power on turn. A bad body throws ReadError and nothing
// changes.
void receiveDiceChange(GameInstance& game, const ReceivedAction::Sender& sender, const QByteArray& body);
void receiveBreakthroughs(GameInstance& game, const ReceivedAction::Sender& sender, const QByteArray& body);
void receiveAdvances(GameInstance& game, const ReceivedAction::Sender& sender, const QByteArray& body);

} // namespace ResearchMessages
