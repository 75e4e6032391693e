#include "core/PictureResources.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"

namespace {

enum class Treatment { plain, masked, whiteTransparent };

struct Resource {
    const char* file;
    Treatment treatment;
    const QImage& (*mask)();
    QImage slot;
};

// The mask threshold: JPEG leaves grey noise along the edges, so a mask is
// black or white, never in between.
constexpr int maskThreshold = 128;

const QImage& load(Resource& r) {
    if (!r.slot.isNull()) return r.slot;
    QImage picture(BrimholtGlobals::resourcePath(QString::fromUtf8(r.file)));
    switch (r.treatment) {
    case Treatment::plain:
        r.slot = picture;
        break;
    case Treatment::whiteTransparent:
        if (!picture.isNull()) {
            picture = picture.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < picture.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
                for (int x = 0; x < picture.width(); ++x)
                    if ((line[x] & 0xFFFFFF) == 0xFFFFFF) line[x] = 0;
            }
        }
        r.slot = picture;
        break;
    case Treatment::masked:
        // Missing, it stays null like the others: start-up has refused such
        // an installation, and the alert saying so draws without it.
        if (!picture.isNull()) r.slot = PictureResources::withMask(picture, r.mask());
        break;
    }
    return r.slot;
}

#define PLAIN(fn, file)                                                                                               \
    Resource fn##Slot{file, Treatment::plain, nullptr, {}};
PLAIN(ComplexMask, "ComplexMask.jpg")
PLAIN(SmallComplexMask, "SmallComplexMask.jpg")
PLAIN(LogoMask, "LogoMask.jpg")
PLAIN(TwentyPercentMap, "TwentyPercentMap.png")
PLAIN(FortyPercentMap, "FortyPercentMap.png")
PLAIN(SixtyPercentMap, "SixtyPercentMap.png")
PLAIN(FullSizeMapWest, "FullSizeMapWest.png")
PLAIN(FullSizeMapEast, "FullSizeMapEast.png")
PLAIN(USSRIcon, "USSRIcon.jpg")
PLAIN(GermanyIcon, "GermanyIcon.jpg")
PLAIN(SmallGermanyIcon, "SmallGermanyIcon.jpg")
PLAIN(UKIcon, "UKIcon.jpg")
PLAIN(JapanIcon, "JapanIcon.jpg")
PLAIN(USAIcon, "USAIcon.jpg")
PLAIN(AttLabel, "AttLabel.jpg")
PLAIN(DefLabel, "DefLabel.jpg")
PLAIN(CasuLabel, "CasuLabel.jpg")
PLAIN(VorlundTriumphant, "Vorlund Triumphant.jpg")
PLAIN(AxisMight, "Axis Might.jpg")
PLAIN(CasperinSurrenders, "CasperinSurrenders.jpg")
PLAIN(UnconditionalSurrender, "UnconditionalSurrender.jpg")
PLAIN(VictoryNaziSurrender, "VictoryNaziSurrender.jpg")
PLAIN(Flags, "Flags.jpg")
PLAIN(VictoryFireworks, "VictoryFireworks.jpg")
PLAIN(IwoJima, "Iwo Jima.jpg")
PLAIN(JapaneseAcceptTerms, "Japanese Accept Terms.jpg")
PLAIN(AboutMap, "AboutMap.jpg")
PLAIN(Blitz, "Blitz.jpg")
PLAIN(Newspaper, "Newspaper.jpg")
#undef PLAIN
Resource QuillonSlot{"Quillon.png", Treatment::whiteTransparent, nullptr, {}};
Resource ComplexIconSlot{"ComplexIcon.jpg", Treatment::masked, ComplexMask, {}};
Resource SmallComplexIconSlot{"SmallComplexIcon.jpg", Treatment::masked, SmallComplexMask, {}};
Resource LogoSlot{"Logo.jpg", Treatment::masked, LogoMask, {}};

Resource* const allResources[] = {
    &QuillonSlot,          &ComplexIconSlot,        &ComplexMaskSlot,          &SmallComplexIconSlot,
    &SmallComplexMaskSlot, &TwentyPercentMapSlot,   &FortyPercentMapSlot,      &SixtyPercentMapSlot,
    &FullSizeMapWestSlot,  &FullSizeMapEastSlot,    &USSRIconSlot,             &GermanyIconSlot,
    &SmallGermanyIconSlot, &UKIconSlot,             &JapanIconSlot,            &USAIconSlot,
    &AttLabelSlot,         &DefLabelSlot,           &CasuLabelSlot,            &LogoSlot,
    &LogoMaskSlot,         &VorlundTriumphantSlot,  &AxisMightSlot,            &CasperinSurrendersSlot,
    &UnconditionalSurrenderSlot, &VictoryNaziSurrenderSlot, &FlagsSlot,        &VictoryFireworksSlot,
    &IwoJimaSlot,          &JapaneseAcceptTermsSlot, &AboutMapSlot,            &BlitzSlot,
    &NewspaperSlot,
};

} // namespace

namespace PictureResources {

QStringList fileNames() {
    QStringList names;
    for (const Resource* r : allResources) names.append(QString::fromUtf8(r->file));
    return names;
}

QString firstUnreadable() {
    for (Resource* r : allResources)
        if (load(*r).isNull()) return QString::fromUtf8(r->file);
    return QString();
}

void resetForTests() {
    for (Resource* r : allResources) r->slot = QImage();
}

QImage withMask(const QImage& picture, const QImage& mask) {
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    if (mask.isNull()) return out;
    const QImage grey = mask.convertToFormat(QImage::Format_Grayscale8);
    const int w = std::min(out.width(), grey.width());
    const int h = std::min(out.height(), grey.height());
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        const uchar* m = grey.constScanLine(y);
        for (int x = 0; x < w; ++x)
            if (m[x] >= maskThreshold) line[x] = 0;
    }
    return out;
}

} // namespace PictureResources

#define ACCESSOR(fn)                                                                                                  \
    const QImage& fn() { return load(fn##Slot); }
ACCESSOR(Quillon)
ACCESSOR(ComplexIcon)
ACCESSOR(ComplexMask)
ACCESSOR(SmallComplexIcon)
ACCESSOR(SmallComplexMask)
ACCESSOR(TwentyPercentMap)
ACCESSOR(FortyPercentMap)
ACCESSOR(SixtyPercentMap)
ACCESSOR(FullSizeMapWest)
ACCESSOR(FullSizeMapEast)
ACCESSOR(USSRIcon)
ACCESSOR(GermanyIcon)
ACCESSOR(SmallGermanyIcon)
ACCESSOR(UKIcon)
ACCESSOR(JapanIcon)
ACCESSOR(USAIcon)
ACCESSOR(AttLabel)
ACCESSOR(DefLabel)
ACCESSOR(CasuLabel)
ACCESSOR(Logo)
ACCESSOR(LogoMask)
ACCESSOR(VorlundTriumphant)
ACCESSOR(AxisMight)
ACCESSOR(CasperinSurrenders)
ACCESSOR(UnconditionalSurrender)
ACCESSOR(VictoryNaziSurrender)
ACCESSOR(Flags)
ACCESSOR(VictoryFireworks)
ACCESSOR(IwoJima)
ACCESSOR(JapaneseAcceptTerms)
ACCESSOR(AboutMap)
ACCESSOR(Blitz)
ACCESSOR(Newspaper)
#undef ACCESSOR
