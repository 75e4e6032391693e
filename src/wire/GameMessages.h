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
    MoverPlayer, // the player of the power on turn, or of the piece that moves: a stranded fighter landing, a defending submarine withdrawing
    Roller,      // the player whose side rolls the dice of this step
    Self         // a player speaking for itself (or the host granting it)
};

// Where a received kind takes effect.
enum class AppliedBy {
    lobby,    // the lobby window: the set-up of a game, and chat
    game,     // the game under way, in the model (GameMessageApply)
    transport // the connection itself (acknowledgements never reach a game)
};

// What a kind does to the event queue when it comes in. Both kinds of
// interruption put a modal window aside (the host's unsaved game excepted
// for a quit).
enum class Interrupts {
    none,
    dropsAlerts,    // the waiting alerts are dropped (an attack, a plane lost)
    dropsEverything // every waiting message and alert is dropped and the game is interrupted
};

struct MessageKind {
    int kind;
    const char* name;
    bool acked;        // the receiver answers with GM::ack and the sender waits
    bool gameSpecific; // accepted only from a player of the current game
    bool gameAction;   // carries the game's iteration and is dropped when it differs
    MayAct mayAct;
    AppliedBy appliedBy;
    Interrupts interrupts;
    bool battle;       // a step of the battle on the board (Battle::receive)
};

inline constexpr MessageKind messageKinds[] = {
    {GM::joinRequest, "joinRequest", true, false, false, MayAct::Anyone, AppliedBy::lobby, Interrupts::none, false},
    {GM::joinReply, "joinReply", false, false, false, MayAct::Anyone, AppliedBy::lobby, Interrupts::none, false},
    {GM::playerJoined, "playerJoined", true, true, false, MayAct::Host, AppliedBy::lobby, Interrupts::none, false},
    {GM::titleChanged, "titleChanged", true, true, false, MayAct::Host, AppliedBy::lobby, Interrupts::none, false},
    {GM::countryChoice, "countryChoice", true, true, false, MayAct::Self, AppliedBy::lobby, Interrupts::none, false},
    {GM::optionalRules, "optionalRules", true, true, false, MayAct::Host, AppliedBy::lobby, Interrupts::none, false},
    {GM::leaving, "leaving", false, true, false, MayAct::Player, AppliedBy::lobby, Interrupts::none, false},
    {GM::prepareLaunch, "prepareLaunch", true, true, false, MayAct::Host, AppliedBy::lobby, Interrupts::none, false},
    {GM::launchAborted, "launchAborted", false, true, false, MayAct::Host, AppliedBy::lobby, Interrupts::none, false},
    {GM::launch, "launch", false, true, false, MayAct::Host, AppliedBy::lobby, Interrupts::none, false},
    {GM::autoStackPref, "autoStackPref", true, true, false, MayAct::Player, AppliedBy::game, Interrupts::none, false},
    {GM::phaseButton, "phaseButton", true, true, true, MayAct::TurnPlayer, AppliedBy::game, Interrupts::none, false},
    {GM::devDice, "devDice", true, true, true, MayAct::TurnPlayer, AppliedBy::game, Interrupts::none, false},
    {GM::devSixes, "devSixes", true, true, true, MayAct::TurnPlayer, AppliedBy::game, Interrupts::none, false},
    {GM::advances, "advances", true, true, true, MayAct::TurnPlayer, AppliedBy::game, Interrupts::none, false},
    {GM::buyUnit, "buyUnit", true, true, true, MayAct::TurnPlayer, AppliedBy::game, Interrupts::none, false},
    {GM::pieceMove, "pieceMove", true, true, true, MayAct::MoverPlayer, AppliedBy::game, Interrupts::none, false},
    {GM::undo, "undo", true, true, true, MayAct::TurnPlayer, AppliedBy::game, Interrupts::none, false},
    {GM::intendedMove, "intendedMove", true, true, true, MayAct::TurnPlayer, AppliedBy::game, Interrupts::none, false},
    {GM::bombComplex, "bombComplex", true, true, true, MayAct::TurnPlayer, AppliedBy::game, Interrupts::dropsAlerts, false},
    {GM::rocketAttack, "rocketAttack", true, true, true, MayAct::TurnPlayer, AppliedBy::game, Interrupts::dropsAlerts, false},
    {GM::bombarder, "bombarder", true, true, true, MayAct::TurnPlayer, AppliedBy::game, Interrupts::none, true},
    {GM::diceResults, "diceResults", true, true, true, MayAct::Roller, AppliedBy::game, Interrupts::none, true},
    {GM::casualtyChoice, "casualtyChoice", true, true, true, MayAct::HitSide, AppliedBy::game, Interrupts::none, true},
    {GM::waiveSubWithdrawal, "waiveSubWithdrawal", true, true, true, MayAct::SubDefender, AppliedBy::game, Interrupts::none, true},
    {GM::retreat, "retreat", true, true, true, MayAct::TurnPlayer, AppliedBy::game, Interrupts::none, true},
    {GM::dismissOrReset, "dismissOrReset", true, true, true, MayAct::TurnPlayer, AppliedBy::game, Interrupts::none, true},
    {GM::strandedZone, "strandedZone", true, true, true, MayAct::TurnPlayer, AppliedBy::game, Interrupts::none, false},
    {GM::selectFighter, "selectFighter", true, true, true, MayAct::Player, AppliedBy::game, Interrupts::none, false},
    {GM::killStrandedPlane, "killStrandedPlane", true, true, true, MayAct::FighterOwner, AppliedBy::game, Interrupts::dropsAlerts, false},
    {GM::alertDismissed, "alertDismissed", false, true, false, MayAct::Player, AppliedBy::game, Interrupts::none, false},
    {GM::splitNewStack, "splitNewStack", true, true, true, MayAct::TurnPlayer, AppliedBy::game, Interrupts::none, false},
    {GM::placeNewUnit, "placeNewUnit", true, true, true, MayAct::TurnPlayer, AppliedBy::game, Interrupts::none, false},
    {GM::restart, "restart", true, true, false, MayAct::Host, AppliedBy::game, Interrupts::dropsEverything, false},
    {GM::revert, "revert", true, true, false, MayAct::Host, AppliedBy::game, Interrupts::dropsEverything, false},
    {GM::quit, "quit", false, true, false, MayAct::Player, AppliedBy::game, Interrupts::dropsEverything, false},
    {GM::chat, "chat", false, false, false, MayAct::Anyone, AppliedBy::lobby, Interrupts::none, false},
    {GM::ack, "ack", false, false, false, MayAct::Anyone, AppliedBy::transport, Interrupts::none, false},
};
static_assert(sizeof(messageKinds) / sizeof(messageKinds[0]) == GM::last - GM::first + 1,
              "every kind from the first to the last has one row");

// The row of a kind, or null for a number that is no kind.
constexpr const MessageKind* messageKind(int kind) {
    if (kind < GM::first || kind > GM::last) return nullptr;
    return &messageKinds[kind - GM::first];
}

// Whether a kind puts a modal window aside and drops what waits.
constexpr bool interruptsWait(int kind) {
    const MessageKind* row = messageKind(kind);
    return row && row->interrupts != Interrupts::none;
}

namespace GM {
constexpr bool tableInOrder() {
    for (int i = first; i <= last; ++i)
        if (messageKinds[i - first].kind != i) return false;
    return true;
}
static_assert(tableInOrder(), "the rows are in the order of their kinds");
constexpr bool columnsAgree() {
    for (const MessageKind& row : messageKinds) {
        // What the queue interrupts for and the battle's steps are applied
        // to a game; the battle's steps carry the iteration.
        if ((row.interrupts != Interrupts::none || row.battle) && row.appliedBy != AppliedBy::game) return false;
        if (row.battle && !row.gameAction) return false;
        if (row.appliedBy == AppliedBy::game && !row.gameSpecific) return false;
    }
    return true;
}
static_assert(columnsAgree(), "interrupting and battle kinds are game kinds, and game kinds need a game");
} // namespace GM
