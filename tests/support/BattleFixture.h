#pragma once
// The small world with a game under way in the Combat phase, a battle opened
// on it by zone and power, and its dice given face by face.
#include "battle/Battle.h"
#include "battle/BattleMessages.h"
#include "core/BrimholtError.h"
#include "support/BattleDice.h"
#include "support/WorldFixture.h"

#include <QVector>

class BattleOnTheBoard : public WorldFixture::World {
protected:
    void SetUp() override {
        World::SetUp();
        game().status = GS::inProgress;
        game().turnPhase = Phases::combat;
    }
    // Opens the battle in zone `id` with `turn` on turn, the zone a pending battle.
    Battle& open(int id, int turn) {
        setTurn(turn);
        const auto at = WorldFixture::zone(id);
        if (!game().conflictZones.contains(at)) game().conflictZones.append(at);
        return Battle::open(at);
    }
    static Battle& battle() {
        Battle* b = Battle::current();
        if (!b) throw BrimholtError("no battle on the board");
        return *b;
    }
    // A roll of the step whose dice, in roll order, show these pips.
    static void roll(int status, const QVector<int>& pips) {
        QVector<int> faces;
        for (int p : pips) faces.append(BattleDice::faceFor(status, p));
        battle().receiveRoll(BattleMessages::encodeDiceResults(status, faces));
    }
};
