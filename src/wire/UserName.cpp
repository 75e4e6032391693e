#include "wire/UserName.h"

#include "wire/PlainText.h"

#include <QtGlobal>
#include <new>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uspoof.h>

namespace UserName {

bool isHidden(char32_t c) {
    const auto code = static_cast<UChar32>(c);
    return PlainText::isControl(c) || (u_charType(code) == U_SPACE_SEPARATOR && c != U' ')
           || u_hasBinaryProperty(code, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) || c == U'\u2800';
}

namespace {

// Opened once: it reads ICU's table of confusables. uspoof_getSkeleton only
// reads a checker, so the one checker serves every thread.
const USpoofChecker* spoofChecker() {
    static const USpoofChecker* const checker = [] {
        UErrorCode status = U_ZERO_ERROR;
        USpoofChecker* opened = uspoof_open(&status);
        if (U_FAILURE(status)) qFatal("ICU's table of confusable characters could not be read: %s", u_errorName(status));
        return opened;
    }();
    return checker;
}

// ICU fails here only when it finds no memory.
void check(UErrorCode status) {
    if (U_FAILURE(status)) throw std::bad_alloc();
}

icu::UnicodeString skeleton(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString out;
    uspoof_getSkeletonUnicodeString(spoofChecker(), 0, text, out, &status);
    check(status);
    return out;
}

} // namespace

bool holdsHidden(QStringView name) { return PlainText::holds(name, isHidden); }

QString blanked(QStringView name) { return PlainText::blanked(name, isHidden); }

QString key(QStringView name) {
    // "Ho  st" shows much as "Ho st".
    QString single;
    single.reserve(name.size());
    for (const QChar c : name)
        if (c != QLatin1Char(' ') || !single.endsWith(QLatin1Char(' '))) single += c;
    icu::UnicodeString text(reinterpret_cast<const char16_t*>(single.utf16()), static_cast<int32_t>(single.size()));
    // Compatibility forms (fullwidth letters, ligatures) as their letters,
    // and case-folded: the key depends on the folded name alone, so names
    // told apart only by case stay one name.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkcFolded = icu::Normalizer2::getNFKCCasefoldInstance(status);
    check(status);
    text = nfkcFolded->normalize(text, status);
    check(status);
    // Then in capitals: many capitals of other scripts look like Latin ones
    // whose small letters do not (Cyrillic "Н" looks like "H", "н" like no
    // "h"); a small letter that looks like another letter than its capital
    // does (Greek "ν") counts as its capital. Folded after the skeleton, and
    // the skeleton again, since folding makes letters the skeleton maps on
    // ("M" to "m", which looks like "rn").
    text.toUpper(icu::Locale::getRoot());
    text = skeleton(text);
    text.foldCase();
    text = skeleton(text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace UserName
