#pragma once
// The program's fixed artwork: one accessor per picture file of the
// resources folder, named after the picture. A picture is decoded the first
// time it is asked for, or in the background after the start-up check, and
// the same picture is handed out for the rest of the run; a file that cannot
// be opened gives a null picture and is tried again at the next call.
//
// Three icons carry the mask of a companion picture (black shows, white
// hides; JPEG masks are thresholded into the alpha channel once, at load), and
// the maker's logo has its pure white pixels made transparent.
#include "core/ColourRuns.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <vector>

namespace PictureResources {

// The file names of every picture resource, for the start-up check.
QStringList fileNames();
// Checks every picture resource's file without decoding it (a header giving
// a size; for PNG and JPEG, a whole file) and starts decoding them all in the
// background; the file name of the first that fails the check, or empty
// when none does. An accessor waits for its picture.
QString firstUnreadable();
// Waits for every picture resource; the file name of the first that could
// not be decoded, or empty when all were. Asked before play begins.
QString firstUndecodable();
// The artwork of a map scale 0 to 3 as runs of its colours: one picture, or
// the full-size map's west and east halves. Only the scale a new game opens
// at is decoded ahead; another is decoded when first asked for.
std::vector<ColourRuns> mapArtwork(int mapSize);
// Starts decoding the artwork of a map scale 0 to 3 in the background,
// unless it is there or under way: the scales next to the one shown, so
// that a step of the scale slider finds its artwork ready. Other numbers
// are ignored.
void decodeMapArtworkAhead(int mapSize);
// The size a picture file states in its header, without decoding it;
// invalid when it cannot be read.
QSize storedSize(const QString& fileName);
// Forgets every loaded picture, so a test can load from another folder.
void resetForTests();

// Alpha from a mask: opaque where the mask is dark, clear where it is light.
// The picture becomes 32-bit with premultiplied alpha, the form a painter
// lays over another picture fastest; the mask is laid on from the top left,
// and pixels it does not reach stay opaque.
QImage withMask(const QImage& picture, const QImage& mask);

// The standard CRC-32 that ends every PNG chunk, over its type and data.
quint32 pngChunkCrc(const char* data, qsizetype size);

} // namespace PictureResources

const QImage& Quillon();
const QImage& ComplexIcon(); // masked; null when its file is missing
const QImage& ComplexMask();
const QImage& SmallComplexIcon(); // masked; null when its file is missing
const QImage& SmallComplexMask();
// The map artwork is kept as runs: each of these lays its pixels out anew.
QImage TwentyPercentMap();
QImage FortyPercentMap();
QImage SixtyPercentMap();
QImage FullSizeMapWest();
QImage FullSizeMapEast();
const QImage& USSRIcon();
const QImage& GermanyIcon();
const QImage& SmallGermanyIcon();
const QImage& UKIcon();
const QImage& JapanIcon();
const QImage& USAIcon();
const QImage& AttLabel();
const QImage& DefLabel();
const QImage& CasuLabel();
const QImage& Logo(); // masked; null when its file is missing
const QImage& LogoMask();
const QImage& VorlundTriumphant();
const QImage& AxisMight();
const QImage& CasperinSurrenders();
const QImage& UnconditionalSurrender();
const QImage& VictoryNaziSurrender();
const QImage& Flags();
const QImage& VictoryFireworks();
const QImage& IwoJima();
const QImage& JapaneseAcceptTerms();
const QImage& AboutMap();
const QImage& Blitz();
const QImage& Newspaper();
