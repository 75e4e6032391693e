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

// One row a kind, written with the names of its fields: what a row leaves
// out is false, or none.
struct MessageKind {
    int kind;
    const char* name;
    bool acked = false;        // the receiver answers with GM::ack and the sender waits
    bool gameSpecific = false; // accepted only from a player of the current game
    bool gameAction = false;   // carries the game's iteration and is dropped when it differs
    MayAct mayAct = MayAct::Anyone;
    AppliedBy appliedBy = AppliedBy::lobby;
    Interrupts interrupts = Interrupts::none;
    bool renewsIteration = false; // once applied, the game counts a new iteration
    bool bringsPlayer = false;    // may bring this copy a player of its game, or the game itself
};

inline constexpr MessageKind messageKinds[] = {
    {.kind = GM::joinRequest, .name = "joinRequest", .acked = true, .mayAct = MayAct::Anyone,
     .appliedBy = AppliedBy::lobby},
    {.kind = GM::joinReply, .name = "joinReply", .mayAct = MayAct::Anyone, .appliedBy = AppliedBy::lobby,
     .bringsPlayer = true},
    {.kind = GM::playerJoined, .name = "playerJoined", .acked = true, .gameSpecific = true, .mayAct = MayAct::Host,
     .appliedBy = AppliedBy::lobby, .bringsPlayer = true},
    {.kind = GM::titleChanged, .name = "titleChanged", .acked = true, .gameSpecific = true, .mayAct = MayAct::Host,
     .appliedBy = AppliedBy::lobby},
    {.kind = GM::countryChoice, .name = "countryChoice", .acked = true, .gameSpecific = true, .mayAct = MayAct::Self,
     .appliedBy = AppliedBy::lobby},
    {.kind = GM::optionalRules, .name = "optionalRules", .acked = true, .gameSpecific = true, .mayAct = MayAct::Host,
     .appliedBy = AppliedBy::lobby},
    {.kind = GM::leaving, .name = "leaving", .gameSpecific = true, .mayAct = MayAct::Player,
     .appliedBy = AppliedBy::lobby},
    {.kind = GM::prepareLaunch, .name = "prepareLaunch", .acked = true, .gameSpecific = true, .mayAct = MayAct::Host,
     .appliedBy = AppliedBy::lobby},
    {.kind = GM::launchAborted, .name = "launchAborted", .gameSpecific = true, .mayAct = MayAct::Host,
     .appliedBy = AppliedBy::lobby},
    {.kind = GM::launch, .name = "launch", .gameSpecific = true, .mayAct = MayAct::Host,
     .appliedBy = AppliedBy::lobby, .renewsIteration = true},
    {.kind = GM::autoStackPref, .name = "autoStackPref", .acked = true, .gameSpecific = true,
     .mayAct = MayAct::Player, .appliedBy = AppliedBy::game},
    {.kind = GM::phaseButton, .name = "phaseButton", .acked = true, .gameSpecific = true, .gameAction = true,
     .mayAct = MayAct::TurnPlayer, .appliedBy = AppliedBy::game},
    {.kind = GM::devDice, .name = "devDice", .acked = true, .gameSpecific = true, .gameAction = true,
     .mayAct = MayAct::TurnPlayer, .appliedBy = AppliedBy::game},
    {.kind = GM::devSixes, .name = "devSixes", .acked = true, .gameSpecific = true, .gameAction = true,
     .mayAct = MayAct::TurnPlayer, .appliedBy = AppliedBy::game},
    {.kind = GM::advances, .name = "advances", .acked = true, .gameSpecific = true, .gameAction = true,
     .mayAct = MayAct::TurnPlayer, .appliedBy = AppliedBy::game},
    {.kind = GM::buyUnit, .name = "buyUnit", .acked = true, .gameSpecific = true, .gameAction = true,
     .mayAct = MayAct::TurnPlayer, .appliedBy = AppliedBy::game},
    {.kind = GM::pieceMove, .name = "pieceMove", .acked = true, .gameSpecific = true, .gameAction = true,
     .mayAct = MayAct::MoverPlayer, .appliedBy = AppliedBy::game},
    {.kind = GM::undo, .name = "undo", .acked = true, .gameSpecific = true, .gameAction = true,
     .mayAct = MayAct::TurnPlayer, .appliedBy = AppliedBy::game, .renewsIteration = true},
    {.kind = GM::intendedMove, .name = "intendedMove", .acked = true, .gameSpecific = true, .gameAction = true,
     .mayAct = MayAct::TurnPlayer, .appliedBy = AppliedBy::game},
    {.kind = GM::bombComplex, .name = "bombComplex", .acked = true, .gameSpecific = true, .gameAction = true,
     .mayAct = MayAct::TurnPlayer, .appliedBy = AppliedBy::game, .interrupts = Interrupts::dropsAlerts},
    {.kind = GM::rocketAttack, .name = "rocketAttack", .acked = true, .gameSpecific = true, .gameAction = true,
     .mayAct = MayAct::TurnPlayer, .appliedBy = AppliedBy::game, .interrupts = Interrupts::dropsAlerts},
    {.kind = GM::bombarder, .name = "bombarder", .acked = true, .gameSpecific = true, .gameAction = true,
     .mayAct = MayAct::TurnPlayer, .appliedBy = AppliedBy::game},
    {.kind = GM::diceResults, .name = "diceResults", .acked = true, .gameSpecific = true, .gameAction = true,
     .mayAct = MayAct::Roller, .appliedBy = AppliedBy::game},
    {.kind = GM::casualtyChoice, .name = "casualtyChoice", .acked = true, .gameSpecific = true, .gameAction = true,
     .mayAct = MayAct::HitSide, .appliedBy = AppliedBy::game},
    {.kind = GM::waiveSubWithdrawal, .name = "waiveSubWithdrawal", .acked = true, .gameSpecific = true,
     .gameAction = true, .mayAct = MayAct::SubDefender, .appliedBy = AppliedBy::game},
    {.kind = GM::retreat, .name = "retreat", .acked = true, .gameSpecific = true, .gameAction = true,
     .mayAct = MayAct::TurnPlayer, .appliedBy = AppliedBy::game},
    {.kind = GM::dismissOrReset, .name = "dismissOrReset", .acked = true, .gameSpecific = true, .gameAction = true,
     .mayAct = MayAct::TurnPlayer, .appliedBy = AppliedBy::game},
    {.kind = GM::strandedZone, .name = "strandedZone", .acked = true, .gameSpecific = true, .gameAction = true,
     .mayAct = MayAct::TurnPlayer, .appliedBy = AppliedBy::game},
    {.kind = GM::selectFighter, .name = "selectFighter", .acked = true, .gameSpecific = true, .gameAction = true,
     .mayAct = MayAct::Player, .appliedBy = AppliedBy::game},
    {.kind = GM::killStrandedPlane, .name = "killStrandedPlane", .acked = true, .gameSpecific = true,
     .gameAction = true, .mayAct = MayAct::FighterOwner, .appliedBy = AppliedBy::game,
     .interrupts = Interrupts::dropsAlerts},
    {.kind = GM::alertDismissed, .name = "alertDismissed", .gameSpecific = true, .mayAct = MayAct::Player,
     .appliedBy = AppliedBy::game},
    {.kind = GM::splitNewStack, .name = "splitNewStack", .acked = true, .gameSpecific = true, .gameAction = true,
     .mayAct = MayAct::TurnPlayer, .appliedBy = AppliedBy::game},
    {.kind = GM::placeNewUnit, .name = "placeNewUnit", .acked = true, .gameSpecific = true, .gameAction = true,
     .mayAct = MayAct::TurnPlayer, .appliedBy = AppliedBy::game},
    {.kind = GM::restart, .name = "restart", .acked = true, .gameSpecific = true, .mayAct = MayAct::Host,
     .appliedBy = AppliedBy::game, .interrupts = Interrupts::dropsEverything, .renewsIteration = true},
    {.kind = GM::revert, .name = "revert", .acked = true, .gameSpecific = true, .mayAct = MayAct::Host,
     .appliedBy = AppliedBy::game, .interrupts = Interrupts::dropsEverything, .renewsIteration = true},
    {.kind = GM::quit, .name = "quit", .gameSpecific = true, .mayAct = MayAct::Player, .appliedBy = AppliedBy::game,
     .interrupts = Interrupts::dropsEverything},
    {.kind = GM::chat, .name = "chat", .mayAct = MayAct::Anyone, .appliedBy = AppliedBy::lobby},
    {.kind = GM::ack, .name = "ack", .mayAct = MayAct::Anyone, .appliedBy = AppliedBy::transport},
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
        // What the queue interrupts for is applied to a game.
        if (row.interrupts != Interrupts::none && row.appliedBy != AppliedBy::game) return false;
        if (row.appliedBy == AppliedBy::game && !row.gameSpecific) return false;
    }
    return true;
}
static_assert(columnsAgree(), "interrupting kinds are game kinds, and game kinds need a game");
} // namespace GM
