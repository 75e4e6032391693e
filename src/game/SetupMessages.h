#pragma once
// The bodies of the messages that set up a network game, one checking codec
// each: a body no sender writes throws ReadError and nothing changes.
//
//   joinRequest    the joiner's auto-stack preference (one digit 0-2)
//   playerJoined   the joiner's server id "," the joiner's preference
//   countryChoice  server id "," power 0-4 "," "True" to take or "False" to release
//   optionalRules  "True"/"False" "," "True"/"False": unlimited complexes, no economic victory
//   titleChanged   the game's title, at most 35 characters, no "," or control character (PlainText::isControl)
//   leaving, prepareLaunch, launchAborted   empty
#include <QByteArray>
#include <QString>

namespace SetupMessages {

// Characters of a game's title at most, as the lobby's title field takes.
inline constexpr int maxTitleChars = 35;

struct PlayerJoined {
    QString serverID;
    int autoStackPref = 0;
};
QByteArray encodePlayerJoined(const PlayerJoined& m);
PlayerJoined decodePlayerJoined(const QByteArray& body);

struct CountryChoice {
    QString serverID;
    int power = 0;
    bool take = false;
};
QByteArray encodeCountryChoice(const CountryChoice& m);
CountryChoice decodeCountryChoice(const QByteArray& body);

struct OptionalRules {
    bool dontLimitComplexes = false;
    bool noEconVictory = false;
};
QByteArray encodeOptionalRules(const OptionalRules& m);
OptionalRules decodeOptionalRules(const QByteArray& body);

// A title made fit: commas and control characters become blanks, cut to the limit.
QString cleanTitle(const QString& title);
QString decodeTitle(const QByteArray& body);

} // namespace SetupMessages
