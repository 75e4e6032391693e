#include "core/Pictures.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "core/GameUi.h"
#include "core/PictureResources.h"

#include <QDir>
#include <QDirIterator>
#include <QThread>
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/mman.h>
#include <thread>
#include <vector>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace BrimholtGlobals {

namespace {

// Something needed is missing: stops the loader that meets it.
struct MissingPicture {
    QString path;
};

// Pictures decoded beforehand, by clean path (PicturesDecodedAhead).
QHash<QString, QImage> decodedAhead;

QImage openPicture(const QString& path) {
    if (!decodedAhead.isEmpty()) {
        const QImage ahead = decodedAhead.take(QDir::cleanPath(path));
        if (!ahead.isNull()) return ahead;
    }
    QImage picture(path);
    if (picture.isNull()) throw MissingPicture{path};
    return picture;
}

QDir folderIn(const QDir& parent, const QString& name) {
    QDir child(parent.filePath(name));
    if (!child.exists()) throw MissingPicture{child.path()};
    return child;
}

// The missing picture as the alert names it, or empty when the loader found
// everything. Touches no window, so it runs on a background thread too.
QString missingFrom(void (*load)()) {
    try {
        load();
        return QString();
    } catch (const MissingPicture& missing) {
        // With no resources folder at all, the folder is what to name.
        const QDir folder(resourcesFolder());
        return folder.exists() ? folder.relativeFilePath(missing.path) : folder.path();
    }
}

bool guarded(void (*load)()) {
    const QString missing = missingFrom(load);
    if (missing.isEmpty()) return true;
    showMissingResourcesAlert(missing);
    return false;
}

QString typeFolderPath(const QDir& icons, int type, int size) {
    return icons.filePath(QString::number(type) + QLatin1Char('/') + QString::number(size));
}

void readUnitIcons() {
    const QDir icons = folderIn(QDir(resourcesFolder()), QStringLiteral("Unit Icons"));
    for (auto& type : unitIcons)
        for (auto& power : type)
            for (auto& facing : power)
                for (QImage& size : facing) size = QImage();
    // The masks of the folder read last stand in for masks a folder lacks.
    QImage masks[4];
    for (int t = 0; t < 9; ++t) {
        const QDir typeFolder = folderIn(icons, QString::number(t));
        for (int s = 0; s < 2; ++s) {
            const QDir sizeFolder = folderIn(typeFolder, QString::number(s));
            const QDir maskFolder(sizeFolder.filePath(QStringLiteral("Masks")));
            for (int f = 0; f < 4; ++f) {
                const QString maskFile = maskFolder.filePath(QString::number(f) + QStringLiteral(".jpg"));
                if (QFileInfo::exists(maskFile)) masks[f] = openPicture(maskFile);
            }
            // Folders ("Masks") and hidden files are not icons.
            const QFileInfoList entries = sizeFolder.entryInfoList(QDir::Files, QDir::Name);
            for (const QFileInfo& entry : entries) {
                const QString name = entry.fileName();
                if (name.size() < 2) continue;
                const int p = name.at(0).digitValue();
                const int f = name.at(1).digitValue();
                // A name whose digits name no power or facing is no icon.
                if (p < 0 || p > 4 || f < 0 || f > 3) continue;
                unitIcons[t][p][f][s] = PictureResources::withMask(openPicture(entry.filePath()), masks[f]);
            }
            if (t == UnitTypes::antiAircraft)
                for (int q = 1; q < 5; ++q)
                    for (int f = 0; f < 2; ++f) unitIcons[t][q][f][s] = unitIcons[t][0][f][s];
        }
    }
    // Every picture a piece can ask for is there, or start-up ends here
    // rather than with a blank piece in the middle of a game.
    for (int t = 0; t < 9; ++t)
        for (int p = 0; p < 5; ++p)
            for (int f = 0; f < facingsOf(t); ++f)
                for (int s = 0; s < 2; ++s)
                    if (unitIcons[t][p][f][s].isNull())
                        throw MissingPicture{typeFolderPath(icons, t, s) + QStringLiteral("/%1%2").arg(p).arg(f)};
}

void readDiceIcons() {
    const QDir dice = folderIn(QDir(resourcesFolder()), QStringLiteral("Dice"));
    QVector<QImage> faces;
    for (int n = 0; n < 96; ++n) faces.append(openPicture(dice.filePath(QString::number(n) + QStringLiteral(".jpg"))));
    dieFaces = faces;
}

void readColumnLabels() {
    const QDir labels = folderIn(QDir(resourcesFolder()), QStringLiteral("Column Labels"));
    for (int i = 0; i < 2; ++i) {
        const QDir side = folderIn(labels, QString::number(i));
        for (int v = 1; v <= 5; ++v) {
            const QImage mask = openPicture(side.filePath(QString::number(v) + QStringLiteral(".jpg")));
            // A blank white label: only the glyph the mask lets through shows,
            // over the coloured square the battle board paints first.
            QImage blank(34, 34, QImage::Format_ARGB32);
            blank.fill(Qt::white);
            columnLabels[i][v - 1] = PictureResources::withMask(blank, mask);
        }
    }
}

} // namespace

int facingsOf(int unitType) {
    return unitType >= UnitTypes::submarine && unitType <= UnitTypes::carrier ? 4 : 2;
}

PicturesDecodedAhead::PicturesDecodedAhead(const QStringList& folders, int threadCount) {
    QStringList files;
    for (const QString& folder : folders) {
        QDirIterator it(QDir(resourcesFolder()).filePath(folder), {QStringLiteral("*.jpg")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) files.append(QDir::cleanPath(it.next()));
    }
    std::vector<QImage> pictures(size_t(files.size()));
    const qsizetype threads = threadCount > 0 ? threadCount : std::clamp<qsizetype>(QThread::idealThreadCount(), 1, 8);
    std::vector<std::thread> workers;
    for (qsizetype w = 0; w < threads; ++w)
        workers.emplace_back([&, w] {
            for (qsizetype i = w; i < files.size(); i += threads) pictures[size_t(i)] = QImage(files[i]);
        });
    for (std::thread& worker : workers) worker.join();
    for (qsizetype i = 0; i < files.size(); ++i) decodedAhead.insert(files[i], pictures[size_t(i)]);
}

PicturesDecodedAhead::~PicturesDecodedAhead() { decodedAhead.clear(); }

bool loadUnitIcons() { return guarded(readUnitIcons); }
bool loadDiceIcons() { return guarded(readDiceIcons); }
bool loadColumnLabels() { return guarded(readColumnLabels); }

QString missingFromPictureTables() {
    for (void (*load)() : {readUnitIcons, readDiceIcons, readColumnLabels})
        if (QString missing = missingFrom(load); !missing.isEmpty()) return missing;
    return QString();
}

void showMissingResourcesAlert(const QString& file) {
    QString explanation = missingResourcesExplanation;
    if (!file.isEmpty()) explanation += QStringLiteral("  \u201C") + file + QStringLiteral("\u201D could not be read.");
    ui().gameAlertNotify(missingResourcesMessage, explanation, -1);
    ui().quitApplication();
}

void copyPixels(const QImage& from, QImage& into) {
    if (from.format() == QImage::Format_Indexed8 && into.format() == QImage::Format_RGB32 &&
        into.size() == from.size()) {
        const QList<QRgb> table = from.colorTable();
        for (int y = 0; y < from.height(); ++y) colourRow(table, from.constScanLine(y), from.width(), into.scanLine(y));
        return;
    }
    if (from.isNull() || into.size() != from.size() || into.format() != from.format() ||
        into.bytesPerLine() != from.bytesPerLine()) {
        into = from.copy();
        return;
    }
    if (into.constBits() == from.constBits()) return; // one shared picture
    std::memcpy(into.bits(), from.constBits(), size_t(from.sizeInBytes()));
}

namespace {

// The memory of big pictures, mapped whole from the system (in large pages
// where it gives them: far fewer faults to fill one) and kept when its
// picture goes, for the next big picture that fits in it.
struct PictureBlock {
    void* base = nullptr;
    size_t length = 0;
};
constexpr size_t bigPicture = size_t(1) << 20;
constexpr size_t largePage = size_t(2) << 20;
// The three map pictures and one more: a change of scale gives back and
// takes as many.
constexpr size_t sparesKept = 4;
// Never destroyed: pictures in globals give their memory back as the
// program ends, in no set order with this file's statics.
struct Spares {
    std::mutex mutex;
    std::vector<PictureBlock> blocks;
};
Spares& spareStore() {
    static Spares* const store = new Spares;
    return *store;
}

void unmap(const PictureBlock& block) { munmap(block.base, block.length); }

// Runs on whichever thread lets go of the picture's last holder.
void giveBack(void* info) {
    const std::unique_ptr<PictureBlock> block(static_cast<PictureBlock*>(info));
    PictureBlock dropped;
    {
        auto& [mutex, spares] = spareStore();
        const std::lock_guard lock(mutex);
        spares.push_back(*block);
        if (spares.size() > sparesKept) {
            const auto smallest = std::min_element(spares.begin(), spares.end(), [](const auto& a, const auto& b) {
                return a.length < b.length;
            });
            dropped = *smallest;
            spares.erase(smallest);
        }
    }
    if (dropped.base) unmap(dropped);
}

// The smallest spare block that holds the bytes, or a new one; none when
// the system has no memory to give.
PictureBlock takeBlock(size_t bytes) {
    {
        auto& [mutex, spares] = spareStore();
        const std::lock_guard lock(mutex);
        auto best = spares.end();
        for (auto it = spares.begin(); it != spares.end(); ++it)
            if (it->length >= bytes && (best == spares.end() || it->length < best->length)) best = it;
        if (best != spares.end()) {
            const PictureBlock block = *best;
            spares.erase(best);
            return block;
        }
    }
    const size_t length = (bytes + largePage - 1) / largePage * largePage;
    void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return {};
    // Large pages where the picture fills them; its last part, less than a
    // large page, in small ones, so that it holds no memory past its end.
    const size_t whole = bytes / largePage * largePage;
    if (whole > 0) madvise(base, whole, MADV_HUGEPAGE);
    if (whole < length) madvise(static_cast<char*>(base) + whole, length - whole, MADV_NOHUGEPAGE);
    return {base, length};
}

} // namespace

void reshapePicture(QImage& picture, QSize size, QImage::Format format) {
    if (picture.size() == size && picture.format() == format && picture.isDetached()) return;
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    const qsizetype bytesPerLine = (qsizetype(size.width()) * depth + 31) / 32 * 4;
    const size_t bytes = size_t(bytesPerLine) * size_t(std::max(size.height(), 0));
    // Its memory goes back first, to be taken again at once.
    picture = QImage();
    if (bytes < bigPicture) {
        picture = QImage(size, format);
        return;
    }
    const PictureBlock block = takeBlock(bytes);
    if (!block.base) {
        picture = QImage(size, format);
        return;
    }
    picture = QImage(static_cast<uchar*>(block.base), size.width(), size.height(), bytesPerLine, format, giveBack,
                     new PictureBlock(block));
}

qsizetype sparePictureMemory() {
    auto& [mutex, spares] = spareStore();
    const std::lock_guard lock(mutex);
    qsizetype bytes = 0;
    for (const PictureBlock& block : spares) bytes += qsizetype(block.length);
    return bytes;
}

void giveBackFreeMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

void colourRow(const QList<QRgb>& table, const uchar* indices, int count, uchar* into) {
    // Every byte has a colour, opaque: those past the table's end black. One
    // look-up a pixel, with no test, as the map's rows are thousands long.
    std::array<QRgb, 256> colours;
    colours.fill(0xFF000000u);
    for (qsizetype i = 0; i < table.size() && i < 256; ++i) colours[size_t(i)] = table[i] | 0xFF000000u;
    QRgb* out = reinterpret_cast<QRgb*>(into);
    for (int x = 0; x < count; ++x) out[x] = colours[indices[x]];
}

bool intoColourTable(const QImage& from, QImage& into) {
    if (from.format() != QImage::Format_RGB32 && from.format() != QImage::Format_ARGB32) return false;
    if (into.size() != from.size() || into.format() != QImage::Format_Indexed8)
        into = QImage(from.size(), QImage::Format_Indexed8);
    if (into.isNull()) return false;
    // Each colour looked up once per run of it: the pictures this serves are
    // flat areas of a few colours.
    const bool opaque = from.format() == QImage::Format_RGB32;
    QList<QRgb> table;
    QHash<QRgb, uchar> indexOf;
    for (int y = 0; y < from.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(from.constScanLine(y));
        uchar* row = into.scanLine(y);
        QRgb last = 0;
        int lastIndex = -1;
        for (int x = 0; x < from.width(); ++x) {
            const QRgb c = opaque ? in[x] | 0xFF000000u : in[x];
            if (c != last || lastIndex < 0) {
                const auto found = indexOf.constFind(c);
                if (found != indexOf.cend()) {
                    lastIndex = *found;
                } else {
                    if (table.size() == 256) return false;
                    lastIndex = int(table.size());
                    indexOf.insert(c, uchar(lastIndex));
                    table.append(c);
                }
                last = c;
            }
            row[x] = uchar(lastIndex);
        }
    }
    into.setColorTable(table);
    return true;
}

QImage nationalSymbol(int power, int diameter) {
    const QImage& (*sources[])() = {USSRIcon, GermanyIcon, UKIcon, JapanIcon, USAIcon};
    if (power < 0 || power > 4) throw BrimholtError("nationalSymbol() asked for a power without a symbol");
    const bool smallGerman = power == Powers::germany && diameter == 15;
    const QImage& source = smallGerman ? SmallGermanyIcon() : sources[power]();

    // Every zone of a power shows the same few symbols: each is made once
    // from its source picture and shared.
    struct Made {
        qint64 from;
        QImage symbol;
    };
    static QHash<QPair<int, int>, Made> made;
    const auto key = qMakePair(power, diameter);
    if (const auto it = made.constFind(key); it != made.cend() && it->from == source.cacheKey()) return it->symbol;

    QImage symbol(diameter, diameter, QImage::Format_ARGB32_Premultiplied);
    symbol.fill(Qt::transparent);
    QPainter g(&symbol);
    // The disc is the mask: what lies outside the inscribed circle is clear.
    QPainterPath disc;
    disc.addEllipse(0, 0, diameter, diameter);
    g.setClipPath(disc);
    if (diameter == 84 || smallGerman) g.drawImage(0, 0, source);
    else g.drawImage(QRect(0, 0, diameter, diameter), source);
    g.end();
    made.insert(key, {source.cacheKey(), symbol});
    return symbol;
}

void drawFadingEdges(QPainter& graphics) {
    const int w = graphics.device()->width();
    const int h = graphics.device()->height();
    graphics.save();
    graphics.setCompositionMode(QPainter::CompositionMode_Source);
    for (int k = 0; k < 15; ++k) {
        const int n = 15 - k;
        const QColor ring(110 - 7 * n, 55 - 3 * n, 0);
        // Ring k: the pixels k from the nearest edge.
        graphics.fillRect(k, k, w - 2 * k, 1, ring);
        graphics.fillRect(k, h - 1 - k, w - 2 * k, 1, ring);
        graphics.fillRect(k, k, 1, h - 2 * k, ring);
        graphics.fillRect(w - 1 - k, k, 1, h - 2 * k, ring);
    }
    // The frame from (15, 15) to (w - 16, h - 16).
    const int fw = w - 30, fh = h - 30;
    if (fw > 0 && fh > 0) {
        graphics.fillRect(15, 15, fw, 1, Qt::black);
        graphics.fillRect(15, 15 + fh - 1, fw, 1, Qt::black);
        graphics.fillRect(15, 15, 1, fh, Qt::black);
        graphics.fillRect(15 + fw - 1, 15, 1, fh, Qt::black);
    }
    graphics.restore();
}

void drawCombatWindowBackground(QPainter& graphics) {
    const int w = graphics.device()->width();
    const int h = graphics.device()->height();
    const QColor olive(72, 76, 50), sand(190, 140, 75), red(200, 0, 0);
    const int half = w / 2, left = half - 20, right = half + 20;
    graphics.save();
    graphics.setRenderHint(QPainter::Antialiasing, false);
    graphics.setPen(Qt::NoPen);
    graphics.fillRect(0, 0, left, h, olive);
    graphics.fillRect(left, 0, half + 20, h, sand);
    for (int o = 0; o <= h + 60; o += 45) {
        graphics.setBrush(olive);
        const QPoint dark[] = {{left, o}, {left, o - 20}, {right, o - 60}, {right, o - 40}};
        graphics.drawPolygon(dark, 4);
        graphics.setBrush(red);
        const QPoint edge[] = {{left, o + 5}, {left, o}, {right, o - 40}, {right, o - 35}};
        graphics.drawPolygon(edge, 4);
    }
    graphics.restore();
    drawFadingEdges(graphics);
}

} // namespace BrimholtGlobals
