#pragma once
// The rules of the six phase buttons and the turn banner, apart from the
// buttons themselves: captions, which later phase the player may enter now,
// and the banner's two lines.
#include <QString>
#include <array>

namespace PhaseRules {

inline constexpr std::array<const char*, 6> captions = {"Purchase Units",  "Combat Movement", "Combat",
                                                        "Non-Combat Mvmt", "Place New Units", "End Turn"};
inline constexpr const char* nextBattleCaption = "Combat (Next Battle)";
// Button faces: enabled, and the phase in force.
inline constexpr unsigned pressableColor = 0xAABEDC;
inline constexpr unsigned currentColor = 0x0064FA;
// The buttons stand 23 pixels apart.
inline constexpr int pitch = 23;

// What the enabling of a phase button looks at.
struct State {
    int turnPhase = 0;
    bool battlesPending = false; // conflict zones left this turn
    int combatStatus = 0;        // CS; 0: no battle board open
    bool planesAirborne = false; // the power on turn has aircraft in the air
    bool unitsToPlace = false;   // units bought and not yet placed
    bool researchUnsettled = false; // research dice not thrown, breakthroughs not chosen
};

// Whether the status update enables phase button i; it never disables.
bool enables(int i, const State& state);
// Member 2's caption while it is enabled during Combat.
bool showsNextBattle(const State& state);

// The banner: "USSR's" over "1st Turn".
QString bannerName(const QString& countryName);
QString bannerTurn(int turnCount);

} // namespace PhaseRules
