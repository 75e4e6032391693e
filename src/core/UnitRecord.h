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

// Readers of one field. A missing or empty field is 0 or false; a field that
// is not a decimal number (or too large for one), or a flag other than "True"
// or "False", is a ReadError.
double readReal(QStringView field);
int readInt(QStringView field); // truncated toward zero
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
// Reads the record at the start of a units text as a save writes it, in one
// pass: the eight common fields as plain whole numbers, the position as plain
// decimals and the flag as True or False, then the line end (or the end of
// the text) or "~~" and the class part. Returns the length of the line, up to
// its line end, or -1 for any other record (blanks, other spellings of
// numbers, more fields, a damaged one), which is left to split and the
// readers of one field: they read whatever this reads the same, and tell
// what is wrong with the rest.
qsizetype readCommon(QStringView text, Common& out);

// Splits one record: the common part before the first "~~", the class part up
// to the next "~~" or the end of the line. Both view the line, which must
// outlive them.
Line split(QStringView line);
Line split(const QString& line);
Line split(QString&& line) = delete;

} // namespace UnitRecord
