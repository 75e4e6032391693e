#pragma once
// What text from another copy (a name, a title, a chat message) may hold
// where it is shown, and how such text is quoted in a log. One rule for the
// server and every copy.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

namespace PlainText {

// The text of received UTF-8, every character kept: a byte-order mark in
// front too, which a decoder would otherwise drop unseen while the bytes
// kept it. None when the bytes are no UTF-8.
std::optional<QString> fromUtf8(QByteArrayView bytes);

// A control character: one that steers the text instead of showing as
// itself. Those of ASCII, DEL and U+0080 to U+009F (line ends among them);
// the line and paragraph separators U+2028 and U+2029; and the invisible
// format characters: the direction overrides and isolates (U+202A to U+202E,
// U+2066 to U+2069), the zero-width space and joiners, the byte-order mark
// U+FEFF and the rest of their kind. A name holding one could show as
// another's ("\u202EtsoH" shows as "Host") or over two lines.
bool isControl(char32_t c);
// Whether the text holds a control character, or another character `is`
// picks (a name's rule picks more: UserName::isHidden).
bool holdsControl(QStringView text);
bool holds(QStringView text, bool (*is)(char32_t));
// Each control character, or each `is` picks, as one blank (one past U+FFFF
// too, whose two halves make one character).
QString blanked(QStringView text, bool (*is)(char32_t) = isControl);
// The text without its control characters, but for those in `kept` (a chat
// message keeps its line ends and tabs).
QString stripped(QStringView text, QStringView kept = {});

// Received text as a log quotes it: one line that shows every byte, so no
// peer can write raw bytes, lines of its own or terminal commands into the
// log. What is not UTF-8 shows as "\xNN" byte by byte; CR, LF and tab as
// "\r", "\n" and "\t"; other control characters as "\xNN" (ASCII) or
// "\u{XXXX}"; "\" as "\\". Past maxBytes of what came it ends in "…".
inline constexpr qsizetype logExcerptBytes = 200;
QString forLog(QByteArrayView received, qsizetype maxBytes = logExcerptBytes);
QString forLog(QStringView received, qsizetype maxBytes = logExcerptBytes);

} // namespace PlainText
