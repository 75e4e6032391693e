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
    lobby,    // the set-up of a game (GameSetup), shown by the lobby window
    chat,     // the chat window: a line from another user
    game,     // the game under way, in the model (GameMessageApply): every
              // copy of the game applies it alike, or the copies drift apart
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

// One row a kind, written with the names of its fields. What a row leaves
// out is as for the common case, an action of the player on turn in the game
// under way: acknowledged, for the game's players only, carrying the game's
// iteration, applied to the game, interrupting nothing.
struct MessageKind {
    int kind;
    const char* name;
    bool acked = true;        // the receiver answers with GM::ack and the sender waits
    bool gameSpecific = true; // accepted only from a player of the current game
    bool gameAction = true;   // carries the game's iteration and is dropped when it differs
    MayAct mayAct = MayAct::TurnPlayer;
    AppliedBy appliedBy = AppliedBy::game;
    Interrupts interrupts = Interrupts::none;
    bool renewsIteration = false; // once applied, the game counts a new iteration
    bool bringsPlayer = false;    // may bring this copy a player of its game, or the game itself
    // A copy's automatic answer to the recipient's own message (its
    // acknowledgement, a join's reply): the games server counts it against
    // the one who asked, within what that one's messages asked for.
    bool answers = false;
    bool asksReply = false; // the receiver answers it with a reply besides (a join's)
};

namespace GM {
// The rows of the set-up: applied by the lobby, sent by the host unless
// they say otherwise, no iteration.
constexpr MessageKind setUp(MessageKind row) {
    row.gameAction = false;
    row.appliedBy = AppliedBy::lobby;
    return row;
}
} // namespace GM

inline constexpr MessageKind messageKinds[] = {
    GM::setUp({.kind = GM::joinRequest, .name = "joinRequest", .gameSpecific = false, .mayAct = MayAct::Anyone, .asksReply = true}),
    GM::setUp({.kind = GM::joinReply, .name = "joinReply", .acked = false, .gameSpecific = false,
               .mayAct = MayAct::Anyone, .bringsPlayer = true, .answers = true}),
    GM::setUp({.kind = GM::playerJoined, .name = "playerJoined", .mayAct = MayAct::Host, .bringsPlayer = true}),
    GM::setUp({.kind = GM::titleChanged, .name = "titleChanged", .mayAct = MayAct::Host}),
    GM::setUp({.kind = GM::countryChoice, .name = "countryChoice", .mayAct = MayAct::Self}),
    GM::setUp({.kind = GM::optionalRules, .name = "optionalRules", .mayAct = MayAct::Host}),
    GM::setUp({.kind = GM::leaving, .name = "leaving", .acked = false, .mayAct = MayAct::Player}),
    GM::setUp({.kind = GM::prepareLaunch, .name = "prepareLaunch", .mayAct = MayAct::Host}),
    GM::setUp({.kind = GM::launchAborted, .name = "launchAborted", .acked = false, .mayAct = MayAct::Host}),
    GM::setUp({.kind = GM::launch, .name = "launch", .acked = false, .mayAct = MayAct::Host, .renewsIteration = true}),
    {.kind = GM::autoStackPref, .name = "autoStackPref", .gameAction = false, .mayAct = MayAct::Player},
    {.kind = GM::phaseButton, .name = "phaseButton"},
    {.kind = GM::devDice, .name = "devDice"},
    {.kind = GM::devSixes, .name = "devSixes"},
    {.kind = GM::advances, .name = "advances"},
    {.kind = GM::buyUnit, .name = "buyUnit"},
    {.kind = GM::pieceMove, .name = "pieceMove", .mayAct = MayAct::MoverPlayer},
    {.kind = GM::undo, .name = "undo", .renewsIteration = true},
    {.kind = GM::intendedMove, .name = "intendedMove"},
    {.kind = GM::bombComplex, .name = "bombComplex", .interrupts = Interrupts::dropsAlerts},
    {.kind = GM::rocketAttack, .name = "rocketAttack", .interrupts = Interrupts::dropsAlerts},
    {.kind = GM::bombarder, .name = "bombarder"},
    {.kind = GM::diceResults, .name = "diceResults", .mayAct = MayAct::Roller},
    {.kind = GM::casualtyChoice, .name = "casualtyChoice", .mayAct = MayAct::HitSide},
    {.kind = GM::waiveSubWithdrawal, .name = "waiveSubWithdrawal", .mayAct = MayAct::SubDefender},
    {.kind = GM::retreat, .name = "retreat"},
    {.kind = GM::dismissOrReset, .name = "dismissOrReset"},
    {.kind = GM::strandedZone, .name = "strandedZone"},
    {.kind = GM::selectFighter, .name = "selectFighter", .mayAct = MayAct::Player},
    {.kind = GM::killStrandedPlane, .name = "killStrandedPlane", .mayAct = MayAct::FighterOwner,
     .interrupts = Interrupts::dropsAlerts},
    {.kind = GM::alertDismissed, .name = "alertDismissed", .acked = false, .gameAction = false,
     .mayAct = MayAct::Player},
    {.kind = GM::splitNewStack, .name = "splitNewStack"},
    {.kind = GM::placeNewUnit, .name = "placeNewUnit"},
    {.kind = GM::restart, .name = "restart", .gameAction = false, .mayAct = MayAct::Host,
     .interrupts = Interrupts::dropsEverything, .renewsIteration = true},
    {.kind = GM::revert, .name = "revert", .gameAction = false, .mayAct = MayAct::Host,
     .interrupts = Interrupts::dropsEverything, .renewsIteration = true},
    {.kind = GM::quit, .name = "quit", .acked = false, .gameAction = false, .mayAct = MayAct::Player,
     .interrupts = Interrupts::dropsEverything},
    {.kind = GM::chat, .name = "chat", .acked = false, .gameSpecific = false, .gameAction = false,
     .mayAct = MayAct::Anyone, .appliedBy = AppliedBy::chat},
    {.kind = GM::ack, .name = "ack", .acked = false, .gameSpecific = false, .gameAction = false,
     .mayAct = MayAct::Anyone, .appliedBy = AppliedBy::transport, .answers = true},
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
