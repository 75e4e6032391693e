// Answers are charged to the one who asked for them, and no one can turn
// that against the user who answers: not strangers who drew its answers
// and then send it all they think they earned, nor an asker who makes the
// server forget that it asked. The answering user is never held, judged
// slow or dropped, and its moves reach its partner in time, none lost.
#include "RelayPolicy.h"
#include "ServerSettings.h"
#include "net/LargeRelays.h"
#include "net/LoopbackServer.h"
#include "net/PlayedMoves.h"
#include "net/UserCrowd.h"
#include "net/ServerCommunicationSocket.h"
#include "wire/RelayEnvelope.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

using namespace Wire;

namespace {

bool fullScale() { return qEnvironmentVariableIsSet("BRIMHOLT_SERVER_LOAD"); }

QByteArray readLog(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The log's lines about a user after its log-in: how it was judged, and how
// it ended.
QByteArrayList linesAbout(const QByteArray& log, const QByteArray& serverID) {
    QByteArrayList lines;
    const QByteArray mine = "connection " + serverID + ": ";
    for (const QByteArray& line : log.split('\n'))
        if (line.startsWith(mine) && !line.contains(": opened from ") && !line.contains(": logged in as ")) lines << line;
    return lines;
}

QByteArray relayFrame(const QByteArray& to, const QByteArray& from, int kind, const QByteArray& body) {
    return encodeFrame(SM::relay, encodeRelayEnvelope({to, from, kind, std::nullopt, body}));
}

// What was judged of an honest user: whether the log says it read too
// slowly or was closed, and its lines, for the figures.
struct Judged {
    bool slow = false, closedInLog = false;
    QByteArrayList lines;
};
Judged judged(const QByteArray& log, const QByteArray& serverID) {
    Judged j;
    j.lines = linesAbout(log, serverID);
    for (const QByteArray& line : j.lines) {
        j.slow = j.slow || line.contains(": reads too slowly");
        j.closedInLog = j.closedInLog || line.contains(": closed") || line.contains(": closing");
    }
    return j;
}

void printLines(const char* who, const Judged& j) {
    std::cout << "  " << who << (j.lines.isEmpty() ? ": no lines after its log-in\n" : ":\n");
    for (const QByteArray& line : j.lines) std::cout << "    " << line.constData() << "\n";
}

} // namespace

TEST(GamesServerAnswers, StrangersWhoEarnedAUsersAnswersCannotSendItMoreThanItsBudgetAgainstIt) {
    // Ann reads 64 KiB a second and answers, as a copy does, every join
    // request she is sent. Two hundred strangers (eighty, on a server of
    // smaller budgets, outside BRIMHOLT_SERVER_LOAD) each ask her sixteen
    // times: were each of her answers to let the stranger answer her back,
    // each would earn the server's extra for each of her 32 answers (they
    // earn nothing, so all they send is their own). Then, in the lobby or
    // once Ann and Quinn have named each
    // other as their game's players, each stranger sends her 64 KiB of it,
    // in one relay or in the longest a stranger may send a player; or they
    // send her at once only
    // a little more than what she asked for may hold, and then, with what
    // they have left, relays of one byte at twice the pace at which she
    // takes them, to keep it full for as long as they can. What she
    // asked for counts against her only up to her budget: she is never
    // judged slow nor dropped, her moves reach Quinn in order within 2 s,
    // none lost, and none of Quinn's to her is dropped for what the
    // strangers sent.
    struct Case {
        const char* what;
        bool inAGame;
        int pieces;
        bool trickle = false;
    };
    constexpr qint64 sentAtOnce = 64 * 1024;
    const int strangerPieces = int(sentAtOnce / ServerSettings().maxStrangerRelay);
    std::vector<Case> cases;
    if (fullScale())
        cases = {{"in the lobby, one relay each", false, 1},
                 {"in the lobby, in pieces", false, strangerPieces},
                 {"in the lobby, in pieces, then a byte at a time", false, strangerPieces, true},
                 {"in a game, one relay each", true, 1},
                 {"in a game, in the pieces a stranger may send", true, strangerPieces},
                 {"in a game, in pieces, then a byte at a time", true, strangerPieces, true}};
    else
        cases = {{"in the lobby, in pieces, then a byte at a time", false, strangerPieces, true},
                 {"in a game, in the pieces a stranger may send", true, strangerPieces}};
    const int strangers = fullScale() ? 200 : 80;
    constexpr qint64 annReads = 64 * 1024;
    constexpr int roundsPerSecond = 10;
    constexpr int requests = 16;
    // What an acknowledgement and a reply to each request would earn, were
    // answers to earn credit.
    constexpr qint64 earned = 2 * requests * RelayPolicy::askedExtra;
    // Outside the full run a smaller server shows the same in a few
    // seconds: what eighty strangers earned is more than a drop's worth.
    ServerSettings scaled;
    scaled.maxOutput = 2 * 1024 * 1024;
    scaled.maxWaiting = 512 * 1024;
    const qint64 askedBound = (fullScale() ? ServerSettings() : scaled).waitingBudget();
    const QStringList settings = fullScale() ? QStringList()
                                             : QStringList{QStringLiteral("--max-output"), QString::number(scaled.maxOutput),
                                                           QStringLiteral("--max-waiting"), QString::number(scaled.maxWaiting)};
    constexpr qint64 boundMs = 2000;
    const int playMs = fullScale() ? 30'000 : 3000;
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString logFile = dir.filePath(QStringLiteral("server.log"));
        LoopbackServer server(settings, 0, logFile);
        ASSERT_TRUE(server.running()) << c.what;
        PlayingCopy::Setup annsLine;
        annsLine.from = "127.0.0.2";
        annsLine.bytesPerSecond = annReads;
        annsLine.step = 16 * 1024;
        annsLine.receiveBuffer = 64 * 1024;
        PlayingCopy ann(server.port, "Ann", annsLine);
        PlayingCopy::Setup quinnsLine;
        quinnsLine.from = "127.0.0.3";
        PlayingCopy quinn(server.port, "Quinn", quinnsLine);
        const QByteArray a = ann.serverID(), q = quinn.serverID();
        ASSERT_FALSE(a.isEmpty() || q.isEmpty()) << c.what;
        ann.partnerWith(q);
        quinn.partnerWith(a);

        // Ten to an address, within what one address may log in at once.
        std::vector<std::unique_ptr<BareClient>> crowd;
        for (int i = 0; i < strangers; ++i) {
            crowd.push_back(std::make_unique<BareClient>(server.port, QString::fromStdString(BlockingUser::loopback(i / 10))));
            const QByteArray s = crowd.back()->logIn("Stranger " + QByteArray::number(i));
            ASSERT_FALSE(s.isEmpty()) << c.what << ": stranger " << i;
            crowd.back()->sendRaw(relayFrame(a, s, GM::joinRequest, "1").repeated(requests));
        }
        // Each request is acknowledged and answered: two answers each.
        const auto answersTo = [&](const BareClient& s) {
            return std::count_if(s.frames.begin(), s.frames.end(), [](const Frame& f) { return f.kind == SM::relay; });
        };
        ASSERT_TRUE(waitFor(
            [&] { return std::all_of(crowd.begin(), crowd.end(), [&](const auto& s) { return answersTo(*s) >= 2 * requests; }); }, 30000))
            << c.what << ": " << ann.answers() << " requests answered";
        if (c.inAGame) {
            ASSERT_TRUE(ann.namePlayers({q}) && quinn.namePlayers({a})) << c.what;
            ASSERT_TRUE(ann.ping()) << c.what;
            waitFor([] { return false; }, 200);
        }

        // They send it while Ann and Quinn are moving, so that his moves,
        // answers to hers, come as the strangers' do.
        ann.startMoving();
        quinn.startMoving();
        waitFor([] { return false; }, 1000);
        const qint64 pieceBody = BlockingUser::bodyFilling(sentAtOnce / c.pieces);
        // Trickling, each sends at once its share of half as much again as
        // what she asked for may hold.
        const int piecesAtOnce = c.trickle ? int(std::min<qint64>(c.pieces, askedBound * 3 / 2 / strangers / pieceBody + 1)) : c.pieces;
        qint64 sentBytes = 0;
        std::vector<qint64> credit;
        for (const auto& s : crowd) {
            const QByteArray piece = relayFrame(a, s->serverID, GM::chat, QByteArray(pieceBody, 's'));
            s->sendRaw(piece.repeated(piecesAtOnce));
            sentBytes += piecesAtOnce * piece.size();
            credit.push_back(earned - piecesAtOnce * piece.size());
        }
        // She takes about her pace in relays of a byte a second; all of them
        // together send twice that, each what it has left.
        const QByteArray tiny = relayFrame(a, crowd.front()->serverID, GM::chat, "1");
        const qint64 tinyEachRound = 2 * annReads / tiny.size() / roundsPerSecond / strangers + 1;
        for (QElapsedTimer played; !played.isValid() || played.elapsed() < playMs;) {
            if (!played.isValid()) played.start();
            for (size_t i = 0; c.trickle && i < crowd.size(); ++i) {
                const QByteArray round =
                    relayFrame(a, crowd[i]->serverID, GM::chat, "1").repeated(int(std::min(tinyEachRound, credit[i] / tiny.size())));
                crowd[i]->sendRaw(round);
                credit[i] -= round.size();
                sentBytes += round.size();
            }
            waitFor([] { return false; }, 1000 / roundsPerSecond);
        }
        ann.stopMoving();
        quinn.stopMoving();
        const PlayedMoves toQuinn = playedMoves(ann, quinn, boundMs);
        // Quinn's moves to her, and his acknowledgements of hers, wait their
        // turn in her line with the strangers' relays and what the system
        // holds (seconds of it at her pace): they are held to the copy's
        // wait alone, and waited for in the full run.
        PlayedMoves toAnn;
        if (fullScale()) {
            toAnn = playedMoves(quinn, ann, ServerCommunicationSocket::responseWaitDefaultMs);
            waitFor([&] { return ann.movesAcknowledged() >= int(toQuinn.sent) || ann.closed(); },
                    ServerCommunicationSocket::responseWaitDefaultMs);
        }
        const QByteArray log = readLog(logFile);
        const Judged annJudged = judged(log, a), quinnJudged = judged(log, q);
        std::cout << c.what << ": " << strangers << " strangers earned " << ann.answers() << " answers and sent "
                  << sentBytes / 1024 << " KiB; Ann read " << ann.bytesFromOthers() / 1024
                  << " KiB of theirs; the slowest of Ann's " << toQuinn.sent << " moves took " << toQuinn.worstMs << " ms ("
                  << toQuinn.lost() << " lost), of Quinn's " << toAnn.sent << " " << toAnn.worstMs << " ms (" << toAnn.lost()
                  << " lost); Ann " << (ann.closed() ? "dropped" : "stayed") << (annJudged.slow ? ", judged slow" : "") << "\n";
        printLines("Ann", annJudged);
        printLines("Quinn", quinnJudged);
        EXPECT_FALSE(ann.closed()) << c.what;
        EXPECT_FALSE(annJudged.slow) << c.what;
        EXPECT_FALSE(annJudged.closedInLog) << c.what;
        EXPECT_TRUE(toQuinn.allInOrder()) << c.what << ": " << toQuinn.describe();
        EXPECT_LT(toQuinn.worstMs, boundMs) << c.what;
        if (fullScale()) {
            EXPECT_EQ(ann.movesAcknowledged(), int(toQuinn.sent)) << c.what;
            EXPECT_TRUE(toAnn.allInOrder()) << c.what << ": " << toAnn.describe();
        }
        EXPECT_FALSE(quinn.closed()) << c.what;
        // Nor do the strangers' bytes cost Quinn a move: what they sent her
        // never leaves his relays to her without room.
        EXPECT_FALSE(log.contains("connection " + q + ": relay to " + a + " dropped")) << c.what;
    }
}

TEST(GamesServerAnswers, AnAskerWhoRelaysToManyOthersCannotMakeItsAnswersCountAgainstTheAnswerer) {
    // A stranger reading 40 KiB a second, a little above the floor, asks
    // Pat to join a thousand times a second with requests of one byte, and
    // after each relays a byte to the next of 64 other users (or 128), so
    // that, were the credit for Pat's answers kept with the asker, it would
    // forget it at once and her answers would count against her. Pat answers every
    // request as a copy does: acknowledged, and refused, or answered with
    // her game's set-up when she hosts one in the lobby. She is never held:
    // her moves and Quinn's reach each other in order within 2 s, none lost,
    // and she stays. Outside BRIMHOLT_SERVER_LOAD budgets a quarter of a
    // MiB show in a few seconds what the server's own show in a minute.
    struct Case {
        const char* what;
        bool inAGame;
        bool hosting;
        // Twice as many as the server keeps credit for: were it kept with
        // the asker and the newest forgot the oldest, every relay would
        // forget the last.
        int others = 64;
    };
    std::vector<Case> cases;
    if (fullScale())
        cases = {{"Pat in the lobby, refusing", false, false},
                 {"Pat in the lobby, hosting", false, true},
                 {"Pat in the lobby, hosting, 128 others", false, true, 128},
                 {"Pat in a game, refusing", true, false}};
    else
        cases = {{"Pat in the lobby, hosting, 128 others", false, true, 128}, {"Pat in a game, refusing", true, false}};
    constexpr qint64 requestsPerSecond = 1000;
    const QStringList settings =
        fullScale() ? QStringList() : QStringList{QStringLiteral("--max-waiting"), QString::number(256 * 1024)};
    constexpr qint64 boundMs = 2000;
    const int playMs = fullScale() ? 30'000 : 3000;
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString logFile = dir.filePath(QStringLiteral("server.log"));
        LoopbackServer server(settings, 0, logFile);
        ASSERT_TRUE(server.running()) << c.what;
        PlayingCopy::Setup quinnsLine;
        quinnsLine.from = "127.0.0.3";
        PlayingCopy quinn(server.port, "Quinn", quinnsLine);
        PlayingCopy::Setup patsLine;
        patsLine.from = "127.0.0.2";
        if (c.hosting) patsLine.joinReply = PlayingCopy::largestJoinReply();
        if (c.inAGame) patsLine.gamePlayers = {quinn.serverID()};
        PlayingCopy pat(server.port, "Pat", patsLine);
        const QByteArray p = pat.serverID(), q = quinn.serverID();
        ASSERT_FALSE(p.isEmpty() || q.isEmpty()) << c.what;
        pat.partnerWith(q);
        quinn.partnerWith(p);
        if (c.inAGame) {
            ASSERT_TRUE(quinn.namePlayers({p})) << c.what;
        }
        std::vector<std::string> addresses;
        for (int i = 0; i < c.others; ++i) addresses.push_back(BlockingUser::loopback(i / 16));
        std::vector<std::unique_ptr<PacedUser>> crowd;
        for (int i = 0; i < c.others; ++i) {
            crowd.push_back(std::make_unique<PacedUser>(server.port, "Other " + QByteArray::number(i), PacedUser::asFastAsItCan, 0,
                                                        addresses[size_t(i)].c_str()));
            ASSERT_FALSE(crowd.back()->serverID().isEmpty()) << c.what << ": other " << i;
        }
        PacedUser::Reading aboveTheFloor;
        aboveTheFloor.from = "127.0.0.4";
        aboveTheFloor.step = 8 * 1024;
        // A window of its own choosing, so the system holds little of what
        // it is sent and the rest waits at the server.
        aboveTheFloor.receiveBuffer = 16 * 1024;
        PacedUser asker(server.port, "Asker", 40 * 1024, aboveTheFloor);
        const QByteArray x = asker.serverID();
        ASSERT_FALSE(x.isEmpty()) << c.what;
        QList<QByteArray> frames;
        for (const auto& o : crowd) frames << relayFrame(p, x, GM::joinRequest, "1") << relayFrame(o->serverID(), x, GM::chat, "1");
        asker.sendInTurn(frames, 2 * requestsPerSecond);
        // Three seconds of answers first: more than the system's buffers on
        // the way to the asker hold.
        ASSERT_TRUE(waitFor([&] { return pat.answers() >= 3 * requestsPerSecond; }, 30000)) << c.what << ": " << pat.answers();
        pat.startMoving();
        quinn.startMoving();
        waitFor([] { return false; }, playMs);
        pat.stopMoving();
        quinn.stopMoving();
        const PlayedMoves toQuinn = playedMoves(pat, quinn, boundMs);
        const PlayedMoves toPat = playedMoves(quinn, pat, boundMs);
        const QByteArray log = readLog(logFile);
        const Judged patJudged = judged(log, p), quinnJudged = judged(log, q);
        std::cout << c.what << ": the asker sent " << asker.relaysSent() / 2 << " requests, Pat answered " << pat.answers()
                  << ", the asker read " << asker.bytesReceived() / 1024 << " KiB and " << (asker.closed() ? "was dropped" : "stayed")
                  << "; the slowest of Pat's " << toQuinn.sent << " moves took " << toQuinn.worstMs << " ms (" << toQuinn.lost()
                  << " lost), of Quinn's " << toPat.sent << " " << toPat.worstMs << " ms (" << toPat.lost() << " lost)\n";
        printLines("Pat", patJudged);
        printLines("Quinn", quinnJudged);
        printLines("the asker", judged(log, x));
        EXPECT_FALSE(pat.closed()) << c.what;
        EXPECT_FALSE(patJudged.closedInLog) << c.what;
        EXPECT_TRUE(toQuinn.allInOrder()) << c.what << ": " << toQuinn.describe();
        EXPECT_LT(toQuinn.worstMs, boundMs) << c.what;
        EXPECT_EQ(toQuinn.acknowledged, int(toQuinn.sent)) << c.what;
        EXPECT_TRUE(toPat.allInOrder()) << c.what << ": " << toPat.describe();
        EXPECT_LT(toPat.worstMs, boundMs) << c.what;
        EXPECT_FALSE(quinn.closed()) << c.what;
        EXPECT_GT(pat.answers(), 0) << c.what;
    }
}

TEST(GamesServerAnswers, AnswersPastWhatTheAskerMayHaveWaitingAreNeverDropped) {
    // An asker reading 64 KiB a second asks a host to join 200 times at
    // once; the host answers each with a reply of 3 KiB, within the
    // exchange a request asks for. Far more than the asker may ask for
    // (half its budget of 64 KiB here) is asked for: once the answers and
    // the exchanges its requests opened in the last 2 s reach that, the
    // server reads no more of its requests until they have gone or aged,
    // and every answer comes, none dropped. The host is never held for them.
    constexpr int requests = 200;
    constexpr qint64 replyBody = 3 * 1024;
    QTemporaryDir dir;
    const QString logFile = dir.filePath(QStringLiteral("server.log"));
    LoopbackServer server({QStringLiteral("--max-waiting"), QString::number(64 * 1024)}, 0, logFile);
    ASSERT_TRUE(server.running());
    Answering host(server.port, "Host", GM::joinRequest, GM::joinReply, replyBody);
    PacedUser asker(server.port, "Asker", 64 * 1024);
    const QByteArray h = host.serverID(), x = asker.serverID();
    ASSERT_FALSE(h.isEmpty() || x.isEmpty());
    asker.sendOnce(QList<QByteArray>(requests, relayFrame(h, x, GM::joinRequest, "1")));
    waitWhileMoving([&] { return asker.relaysReceived() == requests || asker.closed(); }, [&] { return asker.bytesReceived(); });
    const QByteArray log = readLog(logFile);
    EXPECT_EQ(host.answers(), requests);
    EXPECT_EQ(asker.relaysReceived(), requests);
    EXPECT_FALSE(asker.closed());
    EXPECT_FALSE(host.closed());
    EXPECT_FALSE(log.contains("dropped")) << log.constData();
}

TEST(GamesServerAnswers, APartnerWhoKeptWhatHerMovesAskedForCannotHoldHerBackNorDropHer) {
    // Ann reads 32 KiB a second, the floor, in a game with Pia and Xan.
    // Xan takes 2,000 of her moves (200 outside BRIMHOLT_SERVER_LOAD), sent
    // at once, and acknowledges none of them; then, while Ann and Pia play,
    // he answers her with acknowledgements as fast as the server reads him:
    // ten times as many as her moves, as a copy writes them, or of 1 MiB
    // each. Answers count against her only within the exchanges her moves
    // still hold open, never credit kept from long ago, never several
    // exchanges in one answer: she is never dropped, her moves reach Pia in
    // order within 2 s, none lost, and Pia's reach her within the copy's
    // wait (an acknowledgement of 1 MiB, which would take her line half a
    // minute, is none a copy writes: dropped).
    struct Case {
        const char* what;
        qint64 ackBytes; // 0: as a copy writes it
        int acks;
    };
    const int moves = fullScale() ? 2000 : 200;
    const Case cases[] = {{"acknowledgements as a copy writes them", 0, 10 * moves},
                          {"acknowledgements of 1 MiB", Wire::longestRelay - Wire::kindBytes, 12}};
    constexpr qint64 boundMs = 2000;
    const int playMs = fullScale() ? 30'000 : 4000;
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString logFile = dir.filePath(QStringLiteral("server.log"));
        LoopbackServer server({}, 0, logFile);
        ASSERT_TRUE(server.running()) << c.what;
        PlayingCopy::Setup annsLine;
        annsLine.from = "127.0.0.2";
        annsLine.bytesPerSecond = ServerSettings().minReadRate;
        annsLine.step = 16 * 1024;
        annsLine.receiveBuffer = 64 * 1024;
        PlayingCopy ann(server.port, "Ann", annsLine);
        PlayingCopy::Setup piasLine;
        piasLine.from = "127.0.0.3";
        PlayingCopy pia(server.port, "Pia", piasLine);
        PacedUser::Reading xansLine;
        xansLine.from = "127.0.0.4";
        PacedUser xan(server.port, "Xan", PacedUser::asFastAsItCan, xansLine);
        const QByteArray a = ann.serverID(), p = pia.serverID(), x = xan.serverID();
        ASSERT_FALSE(a.isEmpty() || p.isEmpty() || x.isEmpty()) << c.what;
        ann.partnerWith(p);
        pia.partnerWith(a);
        ASSERT_TRUE(ann.namePlayers({p, x}) && pia.namePlayers({a, x})) << c.what;
        ASSERT_TRUE(ann.ping()) << c.what;
        waitFor([] { return false; }, 200);

        QByteArray hers;
        for (int n = 0; n < moves; ++n)
            hers += encodeFrame(SM::relay, encodeRelayEnvelope({x, a, GM::pieceMove, wireIteration(n), BlockingUser::numbered(n, 40)}));
        ASSERT_TRUE(ann.send(hers)) << c.what;
        ASSERT_TRUE(waitFor([&] { return xan.relaysReceived() >= moves; }, 30000)) << c.what << ": " << xan.relaysReceived();

        ann.startMoving();
        pia.startMoving();
        waitFor([] { return false; }, 500);
        const QByteArray ack = c.ackBytes == 0 ? encodeAckBody({GM::pieceMove, wireIteration(0)}) : QByteArray(c.ackBytes - 64, 'k');
        xan.sendOnce(QList<QByteArray>(c.acks, relayFrame(a, x, GM::ack, ack)));
        waitFor([] { return false; }, playMs);
        ann.stopMoving();
        pia.stopMoving();
        const PlayedMoves toPia = playedMoves(ann, pia, boundMs);
        const PlayedMoves toAnn = playedMoves(pia, ann, ServerCommunicationSocket::responseWaitDefaultMs);
        const QByteArray log = readLog(logFile);
        const Judged annJudged = judged(log, a);
        std::cout << c.what << ": Xan took " << moves << " of Ann's moves and sent " << xan.relaysSent() << " of " << c.acks
                  << " acknowledgements; Ann read " << ann.bytesFromOthers() / 1024 << " KiB of others'; the slowest of her " << toPia.sent
                  << " moves to Pia took " << toPia.worstMs << " ms (" << toPia.lost() << " lost), of Pia's " << toAnn.sent << " "
                  << toAnn.worstMs << " ms (" << toAnn.lost() << " lost); Ann " << (ann.closed() ? "dropped" : "stayed") << "\n";
        printLines("Ann", annJudged);
        printLines("Xan", judged(log, x));
        EXPECT_FALSE(ann.closed()) << c.what;
        EXPECT_FALSE(annJudged.closedInLog) << c.what;
        EXPECT_FALSE(annJudged.slow) << c.what;
        EXPECT_TRUE(toPia.allInOrder()) << c.what << ": " << toPia.describe();
        EXPECT_LT(toPia.worstMs, boundMs) << c.what;
        EXPECT_TRUE(toAnn.allInOrder()) << c.what << ": " << toAnn.describe();
        EXPECT_FALSE(pia.closed()) << c.what;
    }
}

TEST(GamesServerAnswers, StrangersAUserGreetedCannotSpendMoreThanTheGreetingAskedFor) {
    // Ann, in the lobby with Pia, reads 64 KiB a second and greets sixty
    // strangers with a chat each. Each stranger then sends her at once as
    // many join replies of one byte as a 4 KiB exchange would take at their
    // bytes: a chat asks for no answer, so they are the strangers' own,
    // which she reads in her share of her line with Pia's. Every one of her
    // moves reaches Pia within 2 s and is acknowledged within the copy's
    // wait, and his reach her, none lost; she is never dropped.
    constexpr int strangers = 60;
    constexpr qint64 boundMs = 2000;
    const int playMs = fullScale() ? 30'000 : 4000;
    QTemporaryDir dir;
    const QString logFile = dir.filePath(QStringLiteral("server.log"));
    LoopbackServer server({}, 0, logFile);
    ASSERT_TRUE(server.running());
    PlayingCopy::Setup annsLine;
    annsLine.from = "127.0.0.2";
    annsLine.bytesPerSecond = 64 * 1024;
    annsLine.step = 16 * 1024;
    annsLine.receiveBuffer = 64 * 1024;
    PlayingCopy ann(server.port, "Ann", annsLine);
    PlayingCopy::Setup piasLine;
    piasLine.from = "127.0.0.3";
    PlayingCopy pia(server.port, "Pia", piasLine);
    const QByteArray a = ann.serverID(), p = pia.serverID();
    ASSERT_FALSE(a.isEmpty() || p.isEmpty());
    ann.partnerWith(p);
    pia.partnerWith(a);
    std::vector<std::unique_ptr<PacedUser>> crowd;
    for (int i = 0; i < strangers; ++i) {
        PacedUser::Reading line;
        const std::string from = BlockingUser::loopback(i / 10);
        line.from = from.c_str();
        crowd.push_back(std::make_unique<PacedUser>(server.port, "Stranger " + QByteArray::number(i), PacedUser::asFastAsItCan, line));
        ASSERT_FALSE(crowd.back()->serverID().isEmpty()) << i;
        ASSERT_TRUE(ann.send(relayFrame(crowd.back()->serverID(), a, GM::chat, "welcome"))) << i;
    }
    ASSERT_TRUE(waitFor([&] { return std::all_of(crowd.begin(), crowd.end(), [](const auto& s) { return s->relaysReceived() >= 1; }); }, 30000));
    ann.startMoving();
    pia.startMoving();
    const QByteArray reply = relayFrame(a, crowd.front()->serverID(), GM::joinReply, "1");
    for (const auto& s : crowd) s->sendOnce(QList<QByteArray>(int(RelayPolicy::askedExtra / reply.size()), relayFrame(a, s->serverID(), GM::joinReply, "1")));
    waitFor([] { return false; }, playMs);
    ann.stopMoving();
    pia.stopMoving();
    const PlayedMoves toPia = playedMoves(ann, pia, boundMs);
    const PlayedMoves toAnn = playedMoves(pia, ann, ServerCommunicationSocket::responseWaitDefaultMs);
    const auto sent = ann.movesSent();
    const auto acked = ann.acknowledgementsAt();
    qint64 slowestAnswerMs = 0;
    for (size_t n = 0; n < sent.size(); ++n) {
        const auto until = n < acked.size() ? acked[n] : std::chrono::steady_clock::now();
        slowestAnswerMs = std::max<qint64>(slowestAnswerMs, std::chrono::duration_cast<std::chrono::milliseconds>(until - sent[n]).count());
    }
    int replies = 0;
    for (const auto& s : crowd) replies += s->relaysSent();
    const QByteArray log = readLog(logFile);
    const Judged annJudged = judged(log, a);
    std::cout << strangers << " strangers sent " << replies << " join replies of a byte; Ann read " << ann.bytesFromOthers() / 1024
              << " KiB of them; the slowest of her " << sent.size() << " moves to Pia took " << toPia.worstMs << " ms, its answer "
              << slowestAnswerMs << " ms (" << toPia.lost() << " lost), of Pia's " << toAnn.sent << " " << toAnn.worstMs << " ms ("
              << toAnn.lost() << " lost)\n";
    printLines("Ann", annJudged);
    EXPECT_FALSE(ann.closed());
    EXPECT_FALSE(annJudged.closedInLog);
    EXPECT_TRUE(toPia.allInOrder()) << toPia.describe();
    EXPECT_LT(toPia.worstMs, boundMs);
    EXPECT_EQ(acked.size(), sent.size());
    EXPECT_LT(slowestAnswerMs, ServerCommunicationSocket::responseWaitDefaultMs);
    EXPECT_TRUE(toAnn.allInOrder()) << toAnn.describe();
    EXPECT_FALSE(pia.closed());
}

TEST(GamesServerAnswers, ExchangesOfACrowdGreetingEveryoneStayWithinTheServersMemory) {
    // Nine hundred users (a hundred outside BRIMHOLT_SERVER_LOAD) each relay
    // a byte to every other, once, and read all they are sent: each relay
    // opens an exchange, and the exchanges' memory counts within the cap on
    // what the server holds for clients. The server grows by no more than
    // that cap. (Members all read on one thread: on a busy machine a few
    // may fall behind and be closed for it, which the count shows.)
    const int users = fullScale() ? 900 : 100;
    const qint64 capMiB = ServerSettings().maxTotalInput / (1024 * 1024);
    LoopbackServer server({QStringLiteral("--max-connections"), QString::number(users + 10)});
    ASSERT_TRUE(server.running());
    const qint64 beforeKiB = server.statusKiB("VmRSS:");
    ASSERT_GT(beforeKiB, 0);
    UserCrowd::Options options;
    options.users = users;
    options.firstAddress = 16;
    options.greetsEveryone = true;
    UserCrowd crowd(server.port, options);
    ASSERT_TRUE(waitWhileMoving([&] { return crowd.greeted() == users; }, [&] { return crowd.logIns(); }, 20000)) << crowd.online();
    waitWhileMoving([] { return false; }, [&] { return crowd.bytesRead(); }, 3000);
    const qint64 grewKiB = server.statusKiB("VmHWM:") - beforeKiB;
    std::cout << users << " users relaying a byte to every other: the server grew by " << grewKiB / 1024 << " MiB under a cap of "
              << capMiB << " MiB; " << crowd.closedByServer() << " closed\n";
    EXPECT_LE(grewKiB, capMiB * 1024);
}
