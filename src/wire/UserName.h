#pragma once
// What a user name may hold beyond plain text, and when two names are one:
// no name may show as another's. One rule for the server and every copy.
#include <QString>
#include <QStringView>

namespace UserName {

// A character that shows as nothing, or as a blank other than the ASCII
// space: the control characters (PlainText::isControl); the other blanks of
// Unicode (U+00A0, U+1680, U+2000 to U+200A, U+202F, U+205F, U+3000); the
// characters Unicode lets a font draw as nothing (default-ignorable: the
// Hangul fillers U+115F, U+1160, U+3164 and U+FFA0, U+034F, U+180B to
// U+180F, the variation selectors, U+2060 to U+206F and the rest of their
// kind); and the blank Braille pattern U+2800. "Host" beside one shows as
// "Host".
bool isHidden(char32_t c);
// Whether the name holds a hidden character.
bool holdsHidden(QStringView name);
// Each hidden character as one blank (one past U+FFFF too).
QString blanked(QStringView name);

// The name as names are compared: two names of one key show alike, in any
// case, and no two users online share one. It is Unicode's confusable
// skeleton (Unicode Technical Standard #39, as ICU's spoof checker computes
// it), made blind to case; a run of blanks counts as one.
QString key(QStringView name);

} // namespace UserName
