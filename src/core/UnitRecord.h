#pragma once
// The text form of a piece: one line of "~"-separated fields, optionally
// followed by "~~" and a part of the piece's own class. Saved games and the
// starting units file are made of these lines, separated by carriage returns.
//
// The common fields are: type, owner, zone ID (-1 aboard a transport), x and y
// as fractions of the map picture, facing, moves used, casualty flag.
//
// Every character a record is written with is ASCII, so records are built as
// the bytes they are saved as, in a std::string: a save writes every unit's
// record a few characters at a time, and its appends are inline.
#include <QString>
#include <QVarLengthArray>
#include <optional>
#include <string>

namespace UnitRecord {

inline constexpr char lineEndByte = '\r';
inline constexpr char fieldSeparatorByte = '~';
inline constexpr QChar lineEnd = QLatin1Char(lineEndByte);
inline const QString fieldSeparator = QString(QLatin1Char(fieldSeparatorByte));
inline const QString extraSeparator = fieldSeparator + fieldSeparator;
// Ends the class part of a unit aboard a transport.
inline constexpr char aboardMark = '*';
inline constexpr char trueText[] = "True";
inline constexpr char falseText[] = "False";

// Decimal text that reads back to exactly the same number.
QString number(double value);
QString number(int value);
// The same, appended to a record being built.
void appendNumber(std::string& text, double value);
void appendNumber(std::string& text, int value);
// "True" or "False".
void appendFlag(std::string& text, bool value);
// "~~", which starts a record's class part.
void appendExtraSeparator(std::string& text);

// Reads decimal text (blanks around it allowed) into a finite number; false
// when it is no number. Shared by every reader of the data files.
bool toNumber(QStringView text, double& value);

// A field that holds a whole number: what a refusal calls it, and whether it
// may be below 0. Only -1 is ever written below 0: as the zone of a unit
// aboard a transport, the owner of an industrial complex, and the units
// placed at a complex placed this turn.
struct WholeField {
    const char* name;
    bool mayBeNegative;
};
namespace Whole {
inline constexpr WholeField kind{"the kind of unit", false};
inline constexpr WholeField owner{"the owner", false};
inline constexpr WholeField complexOwner{"the owner of an industrial complex", true};
inline constexpr WholeField zone{"the zone", true};
inline constexpr WholeField facing{"the facing", false};
inline constexpr WholeField movesUsed{"the number of moves used", false};
inline constexpr WholeField stack{"the number of units in a stack", false};
inline constexpr WholeField carrierSlot{"the place of a fighter on its carrier", false};
inline constexpr WholeField load{"the load of a transport", false};
inline constexpr WholeField promisedZone{"the zone a carrier is bound for", false};
inline constexpr WholeField throughZone{"the zone a carrier passes through", false};
inline constexpr WholeField unitsPlaced{"the number of units placed at an industrial complex", true};
} // namespace Whole

// The common fields before the class part: an industrial complex's record
// has the first five.
inline constexpr int commonFields = 8;
inline constexpr int complexFields = 5;

// Readers of one field. A whole number is digits alone, led by a minus only
// where the field may be negative, and fits an int: nothing else, not a blank
// nor a fraction, is one. A missing or empty real number or flag is 0 or
// false; one that is not a decimal number (or too large for one), or a flag
// other than "True" or "False", is a ReadError, as is any field that is not
// a whole number where one belongs.
double readReal(QStringView field);
int readWhole(QStringView field, const WholeField& which);
bool readFlag(QStringView field);

// The fields of a record, views of its text. A record has eight common
// fields: that many are kept without a trip to the heap, as every unit of a
// saved game is read this way.
using Fields = QVarLengthArray<QStringView, 8>;

// The i-th "~"-separated field of a text, or the empty text past the end.
inline QStringView field(const Fields& fields, int i) { return i < fields.size() ? fields[i] : QStringView(); }

// Splits a text at every "~", keeping empty fields: a class part's fields.
Fields splitFields(QStringView part);

struct Line {
    Fields fields;                    // the common part, split at "~"
    std::optional<QStringView> extra; // the class part; absent without "~~"
};
// The common fields of a record, and its class part (a view of the record).
struct Common {
    int type = 0;
    int owner = 0;
    int zone = 0;
    double x = 0;
    double y = 0;
    int facing = 0;
    int movesUsed = 0;
    bool isCasualty = false;
    std::optional<QStringView> extra;
};
// Reads the record of a unit at the start of a units text as a save writes
// it, in one pass: the eight common fields as whole numbers, the position as
// plain decimals and the flag as True or False, then the line end (or the end
// of the text) or "~~" and a class part without another "~~". Returns the
// length of the line, up to its line end, or -1 for any other record (an
// industrial complex, other spellings of numbers, a damaged one), which is
// left to split and the readers of one field: they read whatever this reads
// the same, and tell what is wrong with the rest.
qsizetype readCommon(QStringView text, Common& out);

// Splits one record: the common part before the first "~~", the class part
// after it to the end of the line. Both view the line, which must outlive
// them. A second "~~" is a ReadError: only the class part starts with one.
Line split(QStringView line);
Line split(const QString& line);
Line split(QString&& line) = delete;

} // namespace UnitRecord
