// The frames and bodies spoken with the games server: what a peer that
// breaks the protocol gets (a refusal, never a crash or a half-read message).
#include "core/BrimholtError.h"
#include "core/GameMessages.h"
#include "support/TestSupport.h"
#include "wire/GamesServerFrame.h"
#include "wire/RelayEnvelope.h"
#include "wire/ServerMessages.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

using namespace Wire;

namespace {

QByteArray frameOf(int32_t n, const QByteArray& rest) {
    QByteArray out(4, '\0');
    out[0] = char((n >> 24) & 0xFF);
    out[1] = char((n >> 16) & 0xFF);
    out[2] = char((n >> 8) & 0xFF);
    out[3] = char(n & 0xFF);
    return out + rest;
}

// The frames the reader makes of the stream handed to it in pieces of the
// size given, as reads of a socket would hand it.
QList<Frame> readInPieces(FrameReader& reader, const QByteArray& stream, qsizetype piece) {
    QList<Frame> got;
    for (qsizetype at = 0; at < stream.size(); at += piece) {
        reader.append(stream.mid(at, piece));
        while (auto f = reader.next()) got.append(*f);
    }
    return got;
}

} // namespace

TEST(GamesServerFrame, LengthCountsTheKindAndTheBodyBytes) {
    const QByteArray body = QStringLiteral("Grüße, ok").toUtf8();
    const QByteArray frame = encodeFrame(GM::chat, body);
    EXPECT_EQ(frame.left(4), bytes({0, 0, 0, int(body.size()) + 2}));
    EXPECT_EQ(frame.mid(4, 2), "46");
    EXPECT_EQ(frame.mid(6), body);
    EXPECT_EQ(encodeFrame(SM::ping, QByteArray()), bytes({0, 0, 0, 2, '8', '0'}));
}

TEST(GamesServerFrame, FramesSplitAtEveryByteOrCoalescedReadTheSame) {
    QByteArray binary;
    for (int b = 0; b < 256; ++b) binary.append(char(b));
    const QByteArray stream = encodeFrame(SM::relay, "12,7,26" + binary) + encodeFrame(SM::ping, QByteArray()) +
                              encodeFrame(SM::userList, "2,7,Ann,");
    for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
        FrameReader reader;
        QList<Frame> got;
        reader.append(stream.left(cut));
        while (auto f = reader.next()) got.append(*f);
        reader.append(stream.mid(cut));
        while (auto f = reader.next()) got.append(*f);
        ASSERT_EQ(got.size(), 3) << cut;
        EXPECT_EQ(got[0].kind, 70);
        EXPECT_EQ(got[0].body, "12,7,26" + binary);
        EXPECT_EQ(got[1].kind, 80);
        EXPECT_TRUE(got[1].body.isEmpty());
        EXPECT_EQ(got[2].body, "2,7,Ann,");
        EXPECT_EQ(reader.pending(), 0);
    }
}

TEST(GamesServerFrame, LargeFramesAmongSmallOnesReadWholeInAnyPieces) {
    // Large bodies are handed out of the reader's buffer rather than copied:
    // what follows them in the same read must start the next frame intact.
    QByteArray large(600 * 1024, '\0');
    for (qsizetype i = 0; i < large.size(); ++i) large[i] = char(i * 7 + i / 251);
    const QByteArray stream = encodeFrame(SM::relay, large) + encodeFrame(SM::ping, QByteArray()) +
                              encodeFrame(SM::relay, large.left(300 * 1024)) + encodeFrame(SM::userList, "2,7,Ann,");
    for (const qsizetype piece : {qsizetype(1000), qsizetype(65536), qsizetype(262147), stream.size()}) {
        FrameReader reader;
        const QList<Frame> got = readInPieces(reader, stream, piece);
        ASSERT_EQ(got.size(), 4) << piece;
        EXPECT_TRUE(got[0].body == large) << piece;
        EXPECT_EQ(got[1].kind, 80) << piece;
        EXPECT_TRUE(got[2].body == large.left(300 * 1024)) << piece;
        EXPECT_EQ(got[3].body, "2,7,Ann,") << piece;
        EXPECT_EQ(reader.pending(), 0) << piece;
    }
    // Cut anywhere in a head, or about the half of a large frame where its
    // room is taken, before the reads of the server's size go on.
    const qsizetype heads[] = {0, 614406, 614412, 921618};
    QList<qsizetype> cuts = {307203, 307204, 614412 + 153603};
    for (const qsizetype head : heads)
        for (qsizetype d = 0; d <= 7; ++d) cuts << head + d;
    for (const qsizetype cut : cuts) {
        FrameReader reader;
        QList<Frame> got = readInPieces(reader, stream.left(cut), 65536);
        got += readInPieces(reader, stream.mid(cut), 65536);
        ASSERT_EQ(got.size(), 4) << cut;
        EXPECT_TRUE(got[0].body == large) << cut;
        EXPECT_TRUE(got[2].body == large.left(300 * 1024)) << cut;
        EXPECT_EQ(got[3].body, "2,7,Ann,") << cut;
        EXPECT_EQ(reader.pending(), 0) << cut;
    }
}

TEST(GamesServerFrame, ALargeFrameIsFilledInARoomOfItsOwnSizeWhateverComesBehindIt) {
    // Read in pieces as the server reads, the last piece of a large frame
    // also carries the next frame's start. The body must come out in the
    // room taken for the frame alone: grown to take what follows, it would be
    // copied whole (a server holding up everyone while it copies 40 MB) and
    // hold twice its size.
    const QByteArray large(3 * 1024 * 1024 + 5, 'b');
    const QByteArray stream = encodeFrame(SM::relay, large) + encodeFrame(SM::relay, large);
    for (const qsizetype piece : {qsizetype(65536), qsizetype(1000 * 1000)}) {
        FrameReader reader;
        const QList<Frame> got = readInPieces(reader, stream, piece);
        ASSERT_EQ(got.size(), 2) << piece;
        for (const Frame& f : got) {
            EXPECT_TRUE(f.body == large) << piece;
            EXPECT_LT(f.body.capacity(), large.size() + 4096) << piece;
        }
        EXPECT_EQ(reader.pending(), 0) << piece;
    }
}

TEST(GamesServerFrame, TheMemoryHeldGrowsWithTheBytesThatCameNotWithTheLengthClaimed) {
    // Were room taken for the length a head claims, the seven bytes that
    // begin a frame of the largest length would reserve 48 MiB, and a few
    // dozen users sending them would exhaust a server.
    FrameReader claim;
    claim.append(frameOf(int32_t(maxFrameLength), "70,"));
    EXPECT_FALSE(claim.next().has_value());
    EXPECT_LT(claim.held(), 1024);
    // Frames of every size in pieces of every size: the server's reads, the
    // program's larger ones, a trickle, all at once. At every step the
    // memory held stays within twice the bytes held and a little more, and
    // every frame comes out whole. A reader taken from only now and then
    // (its sender held back between reads) gives back what it grew for the
    // frames it held once they are taken, its last one partial or not.
    struct Case {
        QList<qsizetype> bodies;
        qsizetype piece;
        int takenEvery = 1; // pieces appended between takings
    };
    const qsizetype largest = maxFrameLength - kindBytes;
    const Case cases[] = {
        {{largest}, 64 * 1024},
        {{largest}, 4 * 1024 * 1024},
        {{300 * 1024, 600 * 1024, 0, 5}, 1000},
        {{300 * 1024, 600 * 1024, 0, 5}, 64 * 1024},
        {{300 * 1024, 600 * 1024, 0, 5}, 1 << 30},
        {{1024 * 1024, 5}, 100},
        {QList<qsizetype>(3000, 100), 64 * 1024, 4},
    };
    for (const Case& c : cases) {
        QByteArray stream;
        QList<QByteArray> bodies;
        for (const qsizetype n : c.bodies) {
            bodies << QByteArray(n, char('a' + bodies.size()));
            stream += encodeFrame(SM::relay, bodies.last());
        }
        FrameReader reader;
        QList<Frame> got;
        int64_t beyondTwice = 0; // the most held beyond twice the bytes held
        for (qsizetype at = 0, n = 1; at < stream.size(); at += c.piece, ++n) {
            reader.append(stream.mid(at, c.piece));
            if (n % c.takenEvery != 0 && at + c.piece < stream.size()) continue;
            beyondTwice = std::max(beyondTwice, reader.held() - 2 * reader.pending());
            while (auto f = reader.next()) {
                got.append(*f);
                beyondTwice = std::max(beyondTwice, reader.held() - 2 * reader.pending());
            }
        }
        const std::string what = std::to_string(c.bodies.first()) + " in pieces of " + std::to_string(c.piece) + ", taken every " + std::to_string(c.takenEvery);
        EXPECT_LE(beyondTwice, 16 * 1024) << what;
        ASSERT_EQ(got.size(), bodies.size()) << what;
        for (qsizetype i = 0; i < got.size(); ++i) EXPECT_TRUE(got[i].body == bodies[i]) << what << ", frame " << i;
        EXPECT_EQ(reader.pending(), 0) << what;
    }
}

TEST(GamesServerFrame, BadFramesAreRefusedAsSoonAsTheyCanBeSeen) {
    const std::pair<QByteArray, const char*> cases[] = {
        {frameOf(-1, "80"), "negative length"},
        {frameOf(0, ""), "no room for the kind"},
        {frameOf(1, "8"), "half a kind"},
        {frameOf(int32_t(maxFrameLength + 1), "70"), "longer than any message"},
        {frameOf(2, "8x"), "kind not digits"},
        {frameOf(100, "-1"), "kind not digits, body never comes"},
        {frameOf(4, " 8ab"), "kind with a blank"},
        {frameOf(21 * 1024 * 1024, bytes({2, '1', '7', 0, 1})), "kind not digits, of a large frame"},
    };
    for (const auto& [stream, why] : cases) {
        FrameReader reader;
        reader.append(stream);
        EXPECT_THROW(reader.next(), ReadError) << why;
        EXPECT_TRUE(reader.broken()) << why;
        EXPECT_THROW(reader.next(), ReadError) << why;
        // Split anywhere, the stream is refused all the same once it is all there.
        for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
            FrameReader split;
            const auto refused = [&](const QByteArray& part) {
                split.append(part);
                try {
                    split.next();
                } catch (const ReadError&) {
                    return true;
                }
                return false;
            };
            EXPECT_TRUE(refused(stream.left(cut)) || refused(stream.mid(cut))) << why << ", split at " << cut;
        }
    }
}

TEST(GamesServerFrame, AFrameOfTheLargestLengthWaitsForItsBody) {
    FrameReader reader;
    reader.append(frameOf(int32_t(maxFrameLength), "70"));
    EXPECT_FALSE(reader.next().has_value());
    EXPECT_FALSE(reader.broken());
}

TEST(RelayEnvelope, GameActionsCarryTheIterationAndOtherKindsDoNot) {
    RelayEnvelope move{"12", "7", GM::pieceMove, uint16_t(0xFFFE), bytes({',', 0, 0xFF, 0x80})};
    const QByteArray wire = encodeRelayEnvelope(move);
    EXPECT_EQ(wire, QByteArray("12,7,26") + bytes({0xFF, 0xFE, ',', 0, 0xFF, 0x80}));
    const RelayEnvelope back = decodeRelayEnvelope(wire);
    EXPECT_EQ(back.recipient, "12");
    EXPECT_EQ(back.sender, "7");
    EXPECT_EQ(back.kind, GM::pieceMove);
    EXPECT_EQ(back.iteration, uint16_t(0xFFFE));
    EXPECT_EQ(back.body, move.body);

    const QByteArray chat = encodeRelayEnvelope({"3", "4", GM::chat, std::nullopt, "Grüße, ok"});
    EXPECT_EQ(chat, "3,4,46Grüße, ok");
    EXPECT_FALSE(decodeRelayEnvelope(chat).iteration.has_value());
    EXPECT_EQ(decodeRelayEnvelope(chat).body, "Grüße, ok");
}

TEST(RelayEnvelope, TheIterationWrapsTheSameWayOnBothSides) {
    const std::pair<int, uint16_t> cases[] = {{1, 1}, {32767, 32767}, {32768, 32768}, {65535, 65535}, {65536, 0}, {65537, 1}};
    for (auto [count, wire] : cases) EXPECT_EQ(wireIteration(count), wire) << count;
}

TEST(RelayEnvelope, MalformedEnvelopesAreRefusedWhole) {
    const std::pair<QByteArray, const char*> cases[] = {
        {"", "empty"},
        {"12", "no comma"},
        {"12,7", "one comma"},
        {"12,7,", "no kind"},
        {"12,7,4", "half a kind"},
        {"12,7,4x", "kind not digits"},
        {"12,7,09", "kind below the table"},
        {"12,7,48", "kind above the table"},
        {"12,7,26", "game action without its iteration"},
        {"12,7,26" + bytes({1}), "game action with half its iteration"},
        {",7,46hi", "no recipient"},
        {"12,,46hi", "no sender"},
        {"1a,7,46hi", "recipient not digits"},
        {"12,-7,46hi", "sender not digits"},
        {"12345678901,7,46hi", "recipient too long"},
        {"012,7,46hi", "recipient with a leading zero"},
    };
    for (const auto& [wire, why] : cases) EXPECT_THROW(decodeRelayEnvelope(wire), ReadError) << why;
}

TEST(RelayEnvelope, TheServerReadsOnlyTheAddresses) {
    const RelayAddress a = relayAddress("12,7,99 anything");
    EXPECT_EQ(a.recipient, "12");
    EXPECT_EQ(a.sender, "7");
    EXPECT_THROW(relayAddress("12;7,46"), ReadError);
}

TEST(RelayEnvelope, AnAcknowledgementNamesTheMessageItAnswers) {
    const AckBody move{GM::pieceMove, uint16_t(3)};
    EXPECT_EQ(encodeAckBody(move), QByteArray("26") + bytes({0, 3}));
    EXPECT_EQ(decodeAckBody(encodeAckBody(move)), move);
    const AckBody join{GM::joinRequest, std::nullopt};
    EXPECT_EQ(decodeAckBody(encodeAckBody(join)), join);
    for (const QByteArray& bad : {QByteArray(), QByteArray("2"), QByteArray("26"), QByteArray("10x"),
                                  QByteArray("26") + bytes({0, 3, 0}), QByteArray("99")})
        EXPECT_THROW(decodeAckBody(bad), ReadError) << bad.toHex().constData();
}

TEST(ServerMessages, LogInNamesTheServerRefuses) {
    EXPECT_EQ(decodeLogIn("2,Ann").userName, "Ann");
    EXPECT_EQ(decodeLogIn("2,Ann").appID, 2);
    EXPECT_EQ(decodeLogIn("2,Jürgen Å").userName, "Jürgen Å");
    const QByteArray longest(maxUserNameBytes, 'x');
    EXPECT_EQ(decodeLogIn("2," + longest).userName, longest);
    const std::pair<QByteArray, const char*> cases[] = {
        {"2,", "empty name"},
        {"2", "no name"},
        {"2," + longest + "x", "65 bytes"},
        {"2,Ann,Bob", "a comma"},
        {"2,Ann\nBob", "a line end"},
        {"2,Ann\rBob", "a carriage return"},
        {"2,Ann" + bytes({0}), "a zero byte"},
        {"2,Ann" + bytes({0x1B}), "an escape"},
        {"2,Ann" + bytes({0xC2, 0x85}) + "Lee", "a next-line character"},
        {"2,Ann" + bytes({0xC2, 0x9B}), "a control character past ASCII"},
        {"2,Ann" + bytes({0xFF}), "not UTF-8"},
        {"2, Ann", "a blank in front"},
        {"2,Ann ", "a blank at the end"},
        {"2,Ann" + bytes({0xC2, 0xA0}) + "Lee", "a no-break space"},
        {"x,Ann", "application id not a number"},
        {",Ann", "no application id"},
    };
    for (const auto& [body, why] : cases) EXPECT_THROW(decodeLogIn(body), ReadError) << why;
}

TEST(ServerMessages, LogInConfirmationRoundTrips) {
    const LogInConfirmed c{2, "17", "Ann"};
    EXPECT_EQ(encodeLogInConfirmed(c), "@2,17,Ann");
    const LogInConfirmed back = decodeLogInConfirmed("@2,17,Ann");
    EXPECT_EQ(back.appID, 2);
    EXPECT_EQ(back.serverID, "17");
    EXPECT_EQ(back.userName, "Ann");
    for (const QByteArray& bad : {QByteArray("@2,17"), QByteArray("@2,x,Ann"), QByteArray("2,17,Ann"),
                                  QByteArray(",17,Ann"), QByteArray("@2,17,Ann,more")})
        EXPECT_THROW(decodeLogInConfirmed(bad), ReadError) << bad.constData();
}

TEST(ServerMessages, UserListsAreReadWholeOrNotAtAll) {
    const QList<ListedUser> users{{2, "1", "Ann", ""}, {2, "2", "Bob", "Bob's Game"}, {5, "3", "Other", ""}};
    EXPECT_EQ(encodeUserList(users), "2,1,Ann,\n2,2,Bob,Bob's Game\n5,3,Other,");
    EXPECT_EQ(decodeUserList(encodeUserList(users)), users);
    EXPECT_TRUE(decodeUserList(QByteArray()).isEmpty());
    // A title is the last field; the program reads it up to its first comma.
    EXPECT_EQ(decodeUserList("2,1,Ann,War, and Peace"), QList<ListedUser>({{2, "1", "Ann", "War"}}));
    for (const QByteArray& bad : {QByteArray("2,1,Ann"), QByteArray("2,1,Ann,\n"),
                                  QByteArray("2,1,,"), QByteArray("2,1,Ann,\n2,1,Bob,"), QByteArray("2,a,Ann,"),
                                  QByteArray("07,46,%4,122")})
        EXPECT_THROW(decodeUserList(bad), ReadError) << bad.constData();
}

TEST(ServerMessages, UserChangesAreReadWholeOrNotAtAllAndKeepTheListAsAWholeListWould) {
    // A newcomer, a title changed and a leaving, each as its line.
    const QList<UserChange> changes{{"2", ListedUser{2, "2", "Bob", "Bob's Game"}}, {"3", std::nullopt}, {"4", ListedUser{2, "4", "Dee", ""}}};
    EXPECT_EQ(encodeUserChanges(changes), "2,2,Bob,Bob's Game\n3\n2,4,Dee,");
    EXPECT_EQ(decodeUserChanges(encodeUserChanges(changes)), changes);
    EXPECT_TRUE(decodeUserChanges(QByteArray()).isEmpty());
    for (const QByteArray& bad : {QByteArray("2,1,Ann"), QByteArray("3\n"), QByteArray("x"), QByteArray("03"), QByteArray("3\n3"),
                                  QByteArray("2,3,Cy,\n3"), QByteArray("2,1,,"), QByteArray("2,1,Ann,Two\x01")})
        EXPECT_THROW(decodeUserChanges(bad), ReadError) << bad.constData();

    // Applied to the list before, they give the list after: users keep their
    // places, newcomers come last, and a leaving unknown to the list is
    // nothing.
    QList<ListedUser> users{{2, "1", "Ann", ""}, {2, "2", "Bob", ""}, {2, "3", "Cy", "Cy's Game"}};
    applyUserChanges(users, decodeUserChanges("2,2,Bob,Bob's Game\n3\n2,4,Dee,\n9"));
    EXPECT_EQ(users, QList<ListedUser>({{2, "1", "Ann", ""}, {2, "2", "Bob", "Bob's Game"}, {2, "4", "Dee", ""}}));
}

TEST(ServerMessages, NamesAreMadeFitForTheLogIn) {
    const QString wide = QString(25, QChar(0x6771));   // 25 characters of three bytes each
    const QString emoji = QString::fromUcs4(U"\U0001F600"); // one character of four bytes, two halves
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Ann"), QStringLiteral("Ann")},
        {QStringLiteral("J\u00fcrgen"), QStringLiteral("J\u00fcrgen")},
        {QStringLiteral("Ann\tLee"), QStringLiteral("Ann Lee")},
        {QStringLiteral("Ann\x7f\u0085Lee"), QStringLiteral("Ann  Lee")},
        {QStringLiteral("Ann\u00A0Lee\u3164Ho"), QStringLiteral("Ann Lee Ho")},     // blanks and fillers of other kinds
        {QStringLiteral("Ann\uFE0F") + QString::fromUcs4(U"\U000E0100") + QStringLiteral("Lee"), QStringLiteral("Ann  Lee")},
        {wide, QString(21, QChar(0x6771))},               // 63 bytes: a 22nd would pass 64
        {QString(15, QLatin1Char('a')) + emoji.repeated(13), QString(15, QLatin1Char('a')) + emoji.repeated(12)},
        {QStringLiteral("Ann") + emoji.left(1), QStringLiteral("Ann")}, // half a character cut before
    };
    for (const auto& [typed, want] : cases) {
        const QString name = loggableUserName(typed);
        EXPECT_EQ(name, want) << typed.toStdString();
        // The server takes it as it is sent and confirms the same name.
        const QByteArray body = encodeLogIn({applicationID, name.toUtf8()});
        EXPECT_NO_THROW(EXPECT_EQ(QString::fromUtf8(decodeLogIn(body).userName), name)) << typed.toStdString();
    }
}

TEST(ServerMessages, TitlesAreMadeFitForTheUserList) {
    EXPECT_EQ(announceableTitle(QStringLiteral("War, and\tPeace")), "War, and Peace");
    // What the program announces, the server lists unchanged.
    for (const QString& title : {QStringLiteral("War, and\tPeace"), QString(200, QChar(0x00FC)), QStringLiteral("Ост,\r\n")})
        EXPECT_EQ(decodeGameStatus(announceableTitle(title)), announceableTitle(title)) << title.toStdString();
    const QByteArray cut = announceableTitle(QString(200, QChar(0x00FC)));
    EXPECT_LE(cut.size(), maxTitleBytes);
    EXPECT_TRUE(validTitle(cut));
    EXPECT_FALSE(validTitle("a,b"));
    EXPECT_EQ(decodeGameStatus("a\nb, c"), "a b, c");
    EXPECT_EQ(announceableTitle(QString(254, QLatin1Char('t')) + QString::fromUcs4(U"\U0001F600")), QByteArray(254, 't'));
}
