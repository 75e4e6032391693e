#pragma once
// The text form of a piece: one line of "~"-separated fields, optionally
// followed by "~~" and a part of the piece's own class. Saved games and the
// starting units file are made of these lines, separated by carriage returns.
//
// The common fields are: type, owner, zone ID (-1 aboard a transport), x and y
// as fractions of the map picture, facing, moves used, casualty flag.
#include <QString>
#include <QStringList>
#include <optional>

namespace UnitRecord {

inline constexpr QChar lineEnd = QChar(13);
inline const QString fieldSeparator = QStringLiteral("~");
inline const QString extraSeparator = QStringLiteral("~~");

// Decimal text that reads back to exactly the same number.
QString number(double value);
QString number(int value);
// The same, appended to a record being built.
void appendNumber(QString& text, double value);
void appendNumber(QString& text, int value);
// "True" or "False".
QString flag(bool value);

// Reads decimal text (blanks around it allowed) into a finite number; false
// when it is no number. Shared by every reader of the data files.
bool toNumber(QStringView text, double& value);

// Readers of one field. A missing or empty field is 0 or false; a field that
// is not a decimal number (or too large for one), or a flag other than "True"
// or "False", is a ReadError.
double readReal(QStringView field);
int readInt(QStringView field); // truncated toward zero
bool readFlag(QStringView field);

// The i-th "~"-separated field of a text, or the empty text past the end.
QString field(const QStringList& fields, int i);
QStringView field(const QList<QStringView>& fields, int i);

struct Line {
    QList<QStringView> fields;    // the common part, split at "~"; views of the line
    std::optional<QString> extra; // the class part; absent without "~~"
};
// Splits one record: the common part before the first "~~", the class part up
// to the next "~~" or the end of the line. The fields view the line, which
// must outlive them.
Line split(QStringView line);
Line split(const QString& line);
Line split(QString&& line) = delete;

} // namespace UnitRecord
