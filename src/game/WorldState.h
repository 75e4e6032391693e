#pragma once
// The game part of the world, lifted out whole.
//
// Zones and powers are built once and shared by every game, so a saved game
// cannot be read "beside" the one in play without first setting the world's
// game state aside. WorldState moves that state out (leaving the world as a
// fresh game finds it) and back in; nothing is copied, so it costs a few
// pointer moves per zone.
//
// A field added to the game part of MapZone or CountryObj must be added here,
// or a failed load would lose it.
#include <QVector>
#include <array>
#include <memory>
#include <vector>

#include "game/GameGlobals.h"

class AntiAircraft;
class GameInstance;
class GamePiece;
class IndustrialComplex;
class MapZone;
class Unit;

class WorldState {
public:
    // Takes the game part of every zone and playing power, the current game
    // and the turn-taker out of the globals; the world is left reset.
    static WorldState takeOut();
    // Puts this state back, replacing whatever the world holds now.
    void putBack();

private:
    struct Zone {
        int owner = 0;
        int turnStartOwner = 0;
        QVector<std::shared_ptr<Unit>> occupants;
        std::shared_ptr<IndustrialComplex> complex;
        std::shared_ptr<AntiAircraft> AAGun;
        QVector<std::weak_ptr<MapZone>> invadedFrom;
        bool seaBattleHappened = false;
        QVector<std::weak_ptr<MapZone>> amphibAssaultFrom;
    };
    struct Power {
        int cashOnHand = 0;
        QVector<int> advances;
        int devDice = 0;
        bool researchedWeapons = false;
        int unselecteds = 0;
        bool launchedRocketAttack = false;
        QVector<std::shared_ptr<GamePiece>> newUnits;
        QVector<std::weak_ptr<Unit>> airbornes;
        int doomedPlanes = 0;
        int problemPlanes = 0;
    };

    std::vector<Zone> zones;
    std::array<Power, Powers::playable> powers;
    std::shared_ptr<GameInstance> game;
    std::shared_ptr<CountryObj> turnTaker;
};

// Sets the world aside for the life of the scope and makes another game
// current, so that units made meanwhile take their IDs from it. Unless
// keep() is called, leaving the scope (an exception included) throws away
// whatever was built and puts the previous world back exactly.
class WorldSwap {
public:
    explicit WorldSwap(std::shared_ptr<GameInstance> building);
    ~WorldSwap();
    WorldSwap(const WorldSwap&) = delete;
    WorldSwap& operator=(const WorldSwap&) = delete;

    // The build succeeded: returns the built world and puts the previous one
    // back, so the caller decides when the built one goes in.
    WorldState keep();

private:
    WorldState previous;
    bool done = false;
};
