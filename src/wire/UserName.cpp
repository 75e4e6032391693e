#include "wire/UserName.h"

#include "wire/PlainText.h"

#include <unicode/uchar.h>

namespace UserName {

bool isHidden(char32_t c) {
    const auto code = static_cast<UChar32>(c);
    return PlainText::isControl(c) || (u_charType(code) == U_SPACE_SEPARATOR && c != U' ')
           || u_hasBinaryProperty(code, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) || c == U'\u2800';
}

bool holdsHidden(QStringView name) { return PlainText::holds(name, isHidden); }

QString blanked(QStringView name) { return PlainText::blanked(name, isHidden); }

} // namespace UserName
