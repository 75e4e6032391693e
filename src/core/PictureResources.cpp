#include "core/PictureResources.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "core/ColourRuns.h"
#include "core/Pictures.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QThreadPool>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <future>
#include <memory>

namespace {

// The map artwork is a few flat colours over millions of pixels: it is kept
// as runs of one colour, every colour exact.
enum class Treatment { plain, masked, whiteTransparent, fewColours };

// A picture as decoded: the map artwork as runs, any other as a picture.
struct Decoded {
    QImage picture;
    ColourRuns runs;
    bool isNull() const { return picture.isNull() && runs.isNull(); }
};

// When a picture is decoded to be kept: behind the first windows, or only
// when first asked for (it is decoded to be checked then, and dropped).
enum class Kept { fromStart, whenAsked };

struct Resource {
    const char* file;
    Treatment treatment;
    const Resource* mask; // the masked pictures' mask
    Kept kept;
    Decoded slot;
    std::shared_future<Decoded> decoding; // under way in the background
    std::shared_future<bool> checking;    // decoded in the background to be checked, not kept
};

// The mask threshold: JPEG leaves grey noise along the edges, so a mask is
// black or white, never in between.
constexpr int maskThreshold = 128;

QString pathOf(const Resource& r) { return BrimholtGlobals::resourcePath(QString::fromUtf8(r.file)); }
QString maskPathOf(const Resource& r) { return r.mask ? pathOf(*r.mask) : QString(); }

// The picture of a file as the game uses it. It touches nothing shared, so
// it runs on the background threads too.
Decoded decode(const QString& path, Treatment treatment, const QString& maskPath) {
    QImage picture(path);
    switch (treatment) {
    case Treatment::plain: return {picture, {}};
    case Treatment::fewColours: return {{}, ColourRuns::of(picture)};
    case Treatment::whiteTransparent:
        if (!picture.isNull()) {
            picture = picture.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < picture.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
                for (int x = 0; x < picture.width(); ++x)
                    if ((line[x] & 0xFFFFFF) == 0xFFFFFF) line[x] = 0;
            }
        }
        return {picture, {}};
    case Treatment::masked:
        // Missing, it stays null like the others: start-up has refused such
        // an installation, and the alert saying so draws without it.
        if (picture.isNull()) return {picture, {}};
        return {PictureResources::withMask(picture, QImage(maskPath)), {}};
    }
    return {picture, {}};
}

const Decoded& load(Resource& r) {
    if (!r.slot.isNull()) return r.slot;
    if (r.decoding.valid()) {
        r.slot = r.decoding.get();
        r.decoding = {};
        if (!r.slot.isNull()) return r.slot;
    }
    r.slot = decode(pathOf(r), r.treatment, maskPathOf(r));
    return r.slot;
}

// The pictures being decoded in the background. The last to finish gives
// the memory the decoding threads left free back to the system.
std::atomic<int> underWay{0};

template <class Work>
void inBackground(Work work) {
    ++underWay;
    QThreadPool::globalInstance()->start([work = std::move(work)] {
        work();
        if (--underWay == 0) BrimholtGlobals::giveBackFreeMemory();
    });
}

// Starts decoding the picture on a background thread; its accessor takes
// it from there.
void decodeInBackground(Resource& r) {
    auto promise = std::make_shared<std::promise<Decoded>>();
    r.decoding = promise->get_future().share();
    inBackground([promise, path = pathOf(r), treatment = r.treatment, mask = maskPathOf(r)] {
        Decoded picture;
        try {
            picture = decode(path, treatment, mask);
        } catch (...) {
            // Out of memory: null, and told as undecodable.
        }
        promise->set_value(picture);
    });
}

// Every chunk whole with its checksum right, up to the end chunk.
bool pngWhole(const QByteArray& b) {
    if (!b.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8))) return false;
    qsizetype at = 8;
    while (at + 12 <= b.size()) {
        const quint32 length = qFromBigEndian<quint32>(b.constData() + at);
        if (length > quint64(b.size() - at - 12)) return false;
        const char* type = b.constData() + at + 4;
        if (PictureResources::pngChunkCrc(type, qsizetype(length) + 4) != qFromBigEndian<quint32>(type + 4 + length)) return false;
        if (std::memcmp(type, "IEND", 4) == 0) return true;
        at += 12 + qsizetype(length);
    }
    return false;
}

// The end-of-image marker at the end (a byte pair the coded data never
// holds), give or take some padding.
bool jpegWhole(const QByteArray& b) {
    return b.startsWith("\xFF\xD8") && b.lastIndexOf("\xFF\xD9") >= b.size() - 64;
}

// Whether a picture file will decode, as far as can be told without
// decoding it: a header giving a size, and for PNG and JPEG a file that is
// whole. Other kinds are decoded.
bool looksWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = file.readAll();
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid() || size.isEmpty()) return false;
    const QByteArray format = reader.format();
    if (format == "png") return pngWhole(bytes);
    if (format == "jpeg" || format == "jpg") return jpegWhole(bytes);
    return !QImage::fromData(bytes).isNull();
}

#define PLAIN(fn, file)                                                                                               \
    Resource fn##Slot{file, Treatment::plain, nullptr, Kept::fromStart, {}, {}, {}};
PLAIN(USSRIcon, "USSRIcon.jpg")
PLAIN(GermanyIcon, "GermanyIcon.jpg")
PLAIN(SmallGermanyIcon, "SmallGermanyIcon.jpg")
PLAIN(UKIcon, "UKIcon.jpg")
PLAIN(JapanIcon, "JapanIcon.jpg")
PLAIN(USAIcon, "USAIcon.jpg")
PLAIN(AttLabel, "AttLabel.jpg")
PLAIN(DefLabel, "DefLabel.jpg")
PLAIN(CasuLabel, "CasuLabel.jpg")
PLAIN(AboutMap, "AboutMap.jpg")
PLAIN(Blitz, "Blitz.jpg")
PLAIN(Newspaper, "Newspaper.jpg")
#undef PLAIN
// The masks are read with their icons, and only checked on their own.
#define MASK(fn, file)                                                                                                \
    Resource fn##Slot{file, Treatment::plain, nullptr, Kept::whenAsked, {}, {}, {}};
MASK(ComplexMask, "ComplexMask.jpg")
MASK(SmallComplexMask, "SmallComplexMask.jpg")
MASK(LogoMask, "LogoMask.jpg")
#undef MASK
// The end of a game's pictures: decoded when its victory window opens.
#define AT_VICTORY(fn, file)                                                                                          \
    Resource fn##Slot{file, Treatment::plain, nullptr, Kept::whenAsked, {}, {}, {}};
AT_VICTORY(VorlundTriumphant, "Vorlund Triumphant.jpg")
AT_VICTORY(AxisMight, "Axis Might.jpg")
AT_VICTORY(CasperinSurrenders, "CasperinSurrenders.jpg")
AT_VICTORY(UnconditionalSurrender, "UnconditionalSurrender.jpg")
AT_VICTORY(VictoryNaziSurrender, "VictoryNaziSurrender.jpg")
AT_VICTORY(Flags, "Flags.jpg")
AT_VICTORY(VictoryFireworks, "VictoryFireworks.jpg")
AT_VICTORY(IwoJima, "Iwo Jima.jpg")
AT_VICTORY(JapaneseAcceptTerms, "Japanese Accept Terms.jpg")
#undef AT_VICTORY
#define FEW_COLOURS(fn, file)                                                                                         \
    Resource fn##Slot{file, Treatment::fewColours, nullptr, Kept::whenAsked, {}, {}, {}};
FEW_COLOURS(TwentyPercentMap, "TwentyPercentMap.png")
FEW_COLOURS(FortyPercentMap, "FortyPercentMap.png")
FEW_COLOURS(SixtyPercentMap, "SixtyPercentMap.png")
FEW_COLOURS(FullSizeMapWest, "FullSizeMapWest.png")
FEW_COLOURS(FullSizeMapEast, "FullSizeMapEast.png")
#undef FEW_COLOURS
Resource QuillonSlot{"Quillon.png", Treatment::whiteTransparent, nullptr, Kept::fromStart, {}, {}, {}};
Resource ComplexIconSlot{"ComplexIcon.jpg", Treatment::masked, &ComplexMaskSlot, Kept::fromStart, {}, {}, {}};
Resource SmallComplexIconSlot{"SmallComplexIcon.jpg", Treatment::masked, &SmallComplexMaskSlot, Kept::fromStart, {}, {}, {}};
Resource LogoSlot{"Logo.jpg", Treatment::masked, &LogoMaskSlot, Kept::fromStart, {}, {}, {}};

// The artwork of each map scale: one picture, or the full-size map's west
// and east halves.
Resource* const mapScales[4][2] = {{&TwentyPercentMapSlot, nullptr},
                                   {&FortyPercentMapSlot, nullptr},
                                   {&SixtyPercentMapSlot, nullptr},
                                   {&FullSizeMapWestSlot, &FullSizeMapEastSlot}};

// Whether the picture is decoded behind the first windows and kept: of the
// map artwork, only the scale a new game opens at.
bool keptFromStart(const Resource* r) {
    const int scale = std::clamp(BrimholtGlobals::mapSize, 0, 3);
    return r->kept == Kept::fromStart || r == mapScales[scale][0] || r == mapScales[scale][1];
}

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
    QString first;
    for (const Resource* r : allResources)
        if (first.isEmpty() && !looksWhole(pathOf(*r))) first = QString::fromUtf8(r->file);
    // The whole pictures come in the background: the small ones first, as
    // the first windows show them; the maps last. The artwork of the other
    // map scales, the masks and the victory pictures are only checked: they
    // are decoded again when first asked for.
    for (bool maps : {false, true}) {
        for (Resource* r : allResources) {
            const bool map = r->treatment == Treatment::fewColours;
            if (map != maps || !r->slot.isNull() || r->decoding.valid() || r->checking.valid()) continue;
            if (!keptFromStart(r)) {
                auto promise = std::make_shared<std::promise<bool>>();
                r->checking = promise->get_future().share();
                inBackground([promise, path = pathOf(*r)] {
                    bool whole = false;
                    try {
                        whole = !QImage(path).isNull();
                    } catch (...) {
                    }
                    promise->set_value(whole);
                });
                continue;
            }
            decodeInBackground(*r);
        }
    }
    return first;
}

QString firstUndecodable() {
    for (Resource* r : allResources) {
        const bool whole = r->checking.valid() && r->slot.isNull() && !r->decoding.valid() ? r->checking.get()
                                                                                           : !load(*r).isNull();
        if (!whole) return QString::fromUtf8(r->file);
    }
    return QString();
}

std::vector<ColourRuns> mapArtwork(int mapSize) {
    std::vector<ColourRuns> pictures;
    for (Resource* r : mapScales[std::clamp(mapSize, 0, 3)])
        if (r) pictures.push_back(load(*r).runs);
    return pictures;
}

void decodeMapArtworkAhead(int mapSize) {
    if (mapSize < 0 || mapSize > 3) return;
    for (Resource* r : mapScales[mapSize])
        if (r && r->slot.isNull() && !r->decoding.valid()) decodeInBackground(*r);
}

QSize storedSize(const QString& fileName) { return QImageReader(BrimholtGlobals::resourcePath(fileName)).size(); }

void resetForTests() {
    for (Resource* r : allResources) {
        if (r->decoding.valid()) r->decoding.wait();
        if (r->checking.valid()) r->checking.wait();
        r->decoding = {};
        r->checking = {};
        r->slot = {};
    }
}

QImage withMask(const QImage& picture, const QImage& mask) {
    QImage out = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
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

quint32 pngChunkCrc(const char* data, qsizetype size) {
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i) c = table[(c ^ quint8(data[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

} // namespace PictureResources

#define ACCESSOR(fn)                                                                                                  \
    const QImage& fn() { return load(fn##Slot).picture; }
ACCESSOR(Quillon)
ACCESSOR(ComplexIcon)
ACCESSOR(ComplexMask)
ACCESSOR(SmallComplexIcon)
ACCESSOR(SmallComplexMask)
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
#define MAP_ACCESSOR(fn)                                                                                              \
    QImage fn() { return load(fn##Slot).runs.toImage(); }
MAP_ACCESSOR(TwentyPercentMap)
MAP_ACCESSOR(FortyPercentMap)
MAP_ACCESSOR(SixtyPercentMap)
MAP_ACCESSOR(FullSizeMapWest)
MAP_ACCESSOR(FullSizeMapEast)
#undef MAP_ACCESSOR
