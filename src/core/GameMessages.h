#pragma once
// The kinds of game message that copies of the game send each other through
// the games server, and everything the program knows about each kind: one
// table, read by the sender, the socket, the event queue and the dispatcher.
// The numbers are part of what every peer speaks.
namespace GM {
enum Value : int {
    joinRequest = 10,
    joinReply = 11,
    playerJoined = 12,
    titleChanged = 13,
    countryChoice = 14,
    optionalRules = 15,
    leaving = 16,
    prepareLaunch = 17,
    launchAborted = 18,
    launch = 19,
    autoStackPref = 20,
    phaseButton = 21,
    devDice = 22,
    devSixes = 23,
    advances = 24,
    buyUnit = 25,
    pieceMove = 26,
    undo = 27,
    intendedMove = 28,
    bombComplex = 29,
    rocketAttack = 30,
    bombarder = 31,
    diceResults = 32,
    casualtyChoice = 33,
    waiveSubWithdrawal = 34,
    retreat = 35,
    dismissOrReset = 36,
    strandedZone = 37,
    selectFighter = 38,
    killStrandedPlane = 39,
    alertDismissed = 40,
    splitNewStack = 41,
    placeNewUnit = 42,
    restart = 43,
    revert = 44,
    quit = 45,
    chat = 46,
    ack = 47
};
constexpr int first = joinRequest;
constexpr int last = ack;
} // namespace GM

// Who may send a kind of message: the receiver drops any other sender.
enum class MayAct {
    Anyone,      // any user (chat, acknowledgements, a request to join)
    Player,      // any player of the game
    Host,        // the player hosting the game
    TurnPlayer,  // the player who controls the power on turn
    HitSide,     // a player of the side taking the hits
    SubDefender, // a player defending with submarines that may withdraw
    FighterOwner,// the player who controls the stranded fighter
    Roller,      // the player whose side rolls the dice of this step
    Self         // a player speaking for itself (or the host granting it)
};

struct MessageKind {
    int kind;
    const char* name;
    bool acked;        // the receiver answers with GM::ack and the sender waits
    bool gameSpecific; // accepted only from a player of the current game
    bool gameAction;   // carries the game's iteration and is dropped when it differs
    MayAct mayAct;
};

inline constexpr MessageKind messageKinds[] = {
    {GM::joinRequest, "joinRequest", true, false, false, MayAct::Anyone},
    {GM::joinReply, "joinReply", false, false, false, MayAct::Anyone},
    {GM::playerJoined, "playerJoined", true, true, false, MayAct::Host},
    {GM::titleChanged, "titleChanged", true, true, false, MayAct::Host},
    {GM::countryChoice, "countryChoice", true, true, false, MayAct::Self},
    {GM::optionalRules, "optionalRules", true, true, false, MayAct::Host},
    {GM::leaving, "leaving", false, true, false, MayAct::Player},
    {GM::prepareLaunch, "prepareLaunch", true, true, false, MayAct::Host},
    {GM::launchAborted, "launchAborted", false, true, false, MayAct::Host},
    {GM::launch, "launch", false, true, false, MayAct::Host},
    {GM::autoStackPref, "autoStackPref", true, true, false, MayAct::Player},
    {GM::phaseButton, "phaseButton", true, true, true, MayAct::TurnPlayer},
    {GM::devDice, "devDice", true, true, true, MayAct::TurnPlayer},
    {GM::devSixes, "devSixes", true, true, true, MayAct::TurnPlayer},
    {GM::advances, "advances", true, true, true, MayAct::TurnPlayer},
    {GM::buyUnit, "buyUnit", true, true, true, MayAct::TurnPlayer},
    {GM::pieceMove, "pieceMove", true, true, true, MayAct::TurnPlayer},
    {GM::undo, "undo", true, true, true, MayAct::TurnPlayer},
    {GM::intendedMove, "intendedMove", true, true, true, MayAct::TurnPlayer},
    {GM::bombComplex, "bombComplex", true, true, true, MayAct::TurnPlayer},
    {GM::rocketAttack, "rocketAttack", true, true, true, MayAct::TurnPlayer},
    {GM::bombarder, "bombarder", true, true, true, MayAct::TurnPlayer},
    {GM::diceResults, "diceResults", true, true, true, MayAct::Roller},
    {GM::casualtyChoice, "casualtyChoice", true, true, true, MayAct::HitSide},
    {GM::waiveSubWithdrawal, "waiveSubWithdrawal", true, true, true, MayAct::SubDefender},
    {GM::retreat, "retreat", true, true, true, MayAct::TurnPlayer},
    {GM::dismissOrReset, "dismissOrReset", true, true, true, MayAct::TurnPlayer},
    {GM::strandedZone, "strandedZone", true, true, true, MayAct::TurnPlayer},
    {GM::selectFighter, "selectFighter", true, true, true, MayAct::Player},
    {GM::killStrandedPlane, "killStrandedPlane", true, true, true, MayAct::FighterOwner},
    {GM::alertDismissed, "alertDismissed", false, true, false, MayAct::Player},
    {GM::splitNewStack, "splitNewStack", true, true, true, MayAct::TurnPlayer},
    {GM::placeNewUnit, "placeNewUnit", true, true, true, MayAct::TurnPlayer},
    {GM::restart, "restart", true, true, false, MayAct::Host},
    {GM::revert, "revert", true, true, false, MayAct::Host},
    {GM::quit, "quit", false, true, false, MayAct::Player},
    {GM::chat, "chat", false, false, false, MayAct::Anyone},
    {GM::ack, "ack", false, false, false, MayAct::Anyone},
};
static_assert(sizeof(messageKinds) / sizeof(messageKinds[0]) == GM::last - GM::first + 1,
              "every kind from the first to the last has one row");

// The row of a kind, or null for a number that is no kind.
constexpr const MessageKind* messageKind(int kind) {
    if (kind < GM::first || kind > GM::last) return nullptr;
    return &messageKinds[kind - GM::first];
}

namespace GM {
constexpr bool tableInOrder() {
    for (int i = first; i <= last; ++i)
        if (messageKinds[i - first].kind != i) return false;
    return true;
}
static_assert(tableInOrder(), "the rows are in the order of their kinds");
} // namespace GM
