#pragma once
// Who takes part in one run of the relay simulation, drawn from its seed:
// the players of one game, and any mix of hostile users around them. A seed
// always draws the same population, so a failing run replays exactly.
#include "ServerSettings.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

// A generator of our own (SplitMix64), so that a seed draws the same
// numbers whatever the standard library.
class SimRandom {
public:
    explicit SimRandom(uint64_t seed) : state(seed) {}
    uint64_t next();
    // From lo to hi, both included.
    int64_t in(int64_t lo, int64_t hi);
    bool chance(int percent) { return in(1, 100) <= percent; }
    template <typename T, size_t n> const T& pick(const T (&among)[n]) { return among[in(0, n - 1)]; }

private:
    uint64_t state;
};

// How a client takes what the system holds for it: at most step bytes each
// period, until it stops that long after it connected (never, while
// stopsAfterMs < 0); and how its system acknowledges and grows its receive
// buffer (SimLine).
struct ReaderPlan {
    int64_t step = 0;
    int64_t periodMs = 0;
    int64_t receiveBuffer = 0;
    int64_t bufferGrowsTo = 0; // 0: the buffer never grows
    int64_t sendBuffer = 0;    // the server's toward it, where the system keeps it small; 0: the usual
    int64_t stopsAfterMs = -1;
    // Its host vanishes that long after it connected (never, while < 0):
    // it stops, and its peer answers nothing more. Set with stopsAfterMs.
    int64_t vanishesAfterMs = -1;
    int64_t ackEveryMs = 0;
    bool tellsOfWindow = false;
    // Reads fastStep a period from that long after it connected (never,
    // while speedsUpAfterMs < 0).
    int64_t speedsUpAfterMs = -1;
    int64_t fastStep = 0;
    // Reads slowStep a period from slowsAfterMs to slowsUntilMs after it
    // connected (never, while slowsAfterMs < 0).
    int64_t slowsAfterMs = -1, slowsUntilMs = -1;
    int64_t slowStep = 0;
    int64_t bytesPerSecond() const { return step * 1000 / periodMs; }
    bool spedUp(int64_t sinceConnectedMs) const { return speedsUpAfterMs >= 0 && sinceConnectedMs >= speedsUpAfterMs; }
    bool slowed(int64_t sinceConnectedMs) const {
        return slowsAfterMs >= 0 && sinceConnectedMs >= slowsAfterMs && sinceConnectedMs < slowsUntilMs;
    }
    int64_t stepAt(int64_t sinceConnectedMs) const {
        return slowed(sinceConnectedMs) ? slowStep : spedUp(sinceConnectedMs) ? fastStep : step;
    }
    int64_t bytesPerSecondAt(int64_t sinceConnectedMs) const { return stepAt(sinceConnectedMs) * 1000 / periodMs; }
    QString describe() const;
};

struct PlayerPlan {
    QByteArray name;
    ReaderPlan reader;
    int64_t connectsAt = 0;
    int64_t namesAt = 0;   // names the other players once it knows them all
    int64_t thinkMs = 0;   // the longest pause between its actions
    int savedGamePercent = 0; // of its actions, saved games (a revert, an undo held down)
    // Counts a user of the hostiles (the first of the plan given) among its
    // game's players for a while, then no more: its game changes.
    int adopts = -1;
    int64_t adoptsAt = 0, dropsAt = 0;
    // Connects from the first address of that plan of the hostiles (as
    // the server groups them), behind the same router.
    int sharesAddressOf = -1;
    // Sends each partner a saved game of the longest a relay may be at that
    // time (never, while < 0), whatever it waits for.
    int64_t longestAt = -1;
};

// One exchange, as docs/PROTOCOL.md gives it: what a relay that is no answer
// lets its recipient answer it with, counted against its sender.
inline constexpr int64_t exchangeBytes = 4 * 1024;
// How long after it opened an exchange counts in what holds its asker back.
inline constexpr int64_t answerPromptMs = 500;

struct HostilePlan {
    enum Trait : unsigned {
        floodsLong = 1,     // the longest relays the server takes
        floodsTiny = 2,     // relays of a 1-byte body
        floodsEarly = 4,    // the longest relays to players before they name each other
        pings = 8,
        namesPlayers = 16,  // a game of its own, of a player or another hostile, changed now and then
        asksToJoin = 32,    // join requests to the players
        churns = 64,        // leaves and comes back from one address after another
        // Not hostile: a copy in the lobby, answering as the program does.
        copy = 128,
        answersAll = 256,   // answers every relay it hears, within what it was asked
        asksMany = 512,     // 1-byte requests to an answerer, each followed by a byte to one of 64 others
        earnsAndFloods = 1024, // asks a copy to join, then sends it about 64 KiB
        forgesWelcome = 2048,  // a host's welcome naming up to five of its kind, to copies; they chat the copy
        longNames = 4096,   // names of 64 bytes and titles of 255, changed four times a second
        holdsPlaces = 8192, // connects and never logs in; again at once when closed
        lurks = 16384,      // only reads
        trades = 32768,     // the longest relays, tradeCount at once, to the other user of its plan, who does the same
        banks = 65536,      // asks a copy to join, then spends what its answers might have earned as tiny answers
        chatsGame = 131072, // short relays to a player in a game
        grants = 262144,    // a copy hosting a set-up: grants each user that joined it a power, many times a second
        joins = 524288,     // a copy that joins a host's set-up and acknowledges what it is sent there
    };
    unsigned traits = 0;
    ReaderPlan reader;
    int64_t startsAt = 0;
    int64_t floodBytesPerSecond = 0;
    bool floodsPlayers = false, floodsHostiles = false;
    int pingsPerSecond = 0;
    int asksPerSecond = 0;
    int addresses = 1;
    int64_t staysMs = 0; // a churner's stay before it leaves
    int count = 1;       // users of this plan
    int floodsPlan = -1; // floods the first user of that plan, whoever else it floods
    int pokesPlan = -1;  // relays a byte now and then to the first user of that plan
    int64_t chatBytesPerSecond = 0; // what it sends a copy as answers (earnsAndFloods, forgesWelcome)
    int64_t answerBytes = 0;  // of the answersAll's answer's body
    bool greets = false;      // a copy that chats once each user it first hears from
    int banksWith = -1;       // the copy a banker asks, or a joiner joins (the first user of that plan), else the first player
    int64_t spendsAt = 0;     // a banker keeps what it may have been asked for until then
    // A banker's answers: frames of that many bytes; 0, a body of one byte;
    // -1, the longest whose cost one exchange takes.
    int64_t spendsBytes = 0;
    int chatsPlayer = -1;     // the player chatsGame relays to
    bool longestChats = false; // chatsGame's relays the longest a stranger may send
    int64_t tradeAt = 0, tradeEveryMs = 0;
    int tradeCount = 0;
    bool has(Trait t) const { return traits & t; }
    QString describe() const;
};

struct Population {
    uint64_t seed = 0;
    int64_t stepMs = 10;
    int64_t activeMs = 0; // then no one sends anything new, and what was sent drains
    ServerSettings settings;
    std::vector<PlayerPlan> players;
    std::vector<HostilePlan> hostiles;

    static Population of(uint64_t seed);
    // One line: who, how each reads and what each hostile does.
    QString summary() const;
};
