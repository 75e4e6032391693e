#pragma once
// The picture tables of the game-wide module (unit icons, die faces, column
// labels), filled once at start-up from the resources folder, and the
// picture routines many windows share: national symbols, the fading border of
// the program's window faces, and the face of the battle windows.
#include <QImage>
#include <QString>
#include <QStringList>

class QPainter;

namespace BrimholtGlobals {

// Each fills its table from its folder of the resources folder. Something
// missing is fatal: the player is told, the program quits, and the loader
// answers false.
bool loadUnitIcons();
bool loadDiceIcons();
bool loadColumnLabels();
// All three read without a word, on any thread while no one else uses the
// tables: the missing picture as the alert names it, or empty.
QString missingFromPictureTables();
// While one lives, the JPEG files under the given folders of the resources
// folder are decoded beforehand, side by side on several threads (as many as
// the machine has, up to 8, unless told), and the loaders above take them
// from there.
class PicturesDecodedAhead {
public:
    explicit PicturesDecodedAhead(const QStringList& folders, int threadCount = 0);
    ~PicturesDecodedAhead();
    PicturesDecodedAhead(const PicturesDecodedAhead&) = delete;
    PicturesDecodedAhead& operator=(const PicturesDecodedAhead&) = delete;
};
// The fatal alert of missing pictures, naming the file (relative to the
// resources folder) when known, then the request to quit.
void showMissingResourcesAlert(const QString& file = QString());
inline const QString missingResourcesMessage =
    QStringLiteral("Some application resources could not be found.  The application must shut down.");
inline const QString missingResourcesExplanation =
    QStringLiteral("Image files that were bundled with the application and are needed in order for it to run are "
                   "missing or have been tampered with.");

// Copies the pixels of one picture into another: in place, with no new
// picture, when the two have the same size and format; otherwise `into`
// becomes a copy of `from`.
// An 8-bit picture with a colour table goes into a 32-bit one of its size as
// its colours, in place.
void copyPixels(const QImage& from, QImage& into);
// Makes `picture` one of the size and format, its pixels left as they come
// (and its colour table, for the caller to set). A big picture lives in
// memory that is used again: the memory of the picture it was, or of one
// that went before, when it is large enough and no one else holds it, so
// that the map's pictures are not filled page by page anew at each change of
// scale. Every picture holding such memory is an ordinary QImage.
void reshapePicture(QImage& picture, QSize size, QImage::Format format);
// The bytes of big pictures' memory kept for use again, none in use.
qsizetype sparePictureMemory();
// Hands the memory the allocator holds free back to the system: after a
// burst of decoding on several threads, each thread's heap keeps the
// pictures' temporaries otherwise.
void giveBackFreeMemory();
// Row of colour-table indices as 32-bit colours, opaque.
void colourRow(const QList<QRgb>& table, const uchar* indices, int count, uchar* into);
// Makes `into` an 8-bit picture of a 32-bit one's colours, with a table of
// them, each exact (in place when it already has the size). False when the
// picture has more than 256 colours: `into` is then left to be replaced.
bool intoColourTable(const QImage& from, QImage& into);

// A power's round national symbol, diameter x diameter pixels, clear outside
// its disc. Powers 0 to 4 only.
QImage nationalSymbol(int power, int diameter);

// The darkening 15-pixel border and the black frame inside it, over the whole
// area of the painter's device.
void drawFadingEdges(QPainter& graphics);
// The battle windows' face: olive and sand halves, a striped seam down the
// middle, the fading border.
void drawCombatWindowBackground(QPainter& graphics);

// The facings a unit type has pictures for: land units and planes face left
// and right, ships also up and down.
int facingsOf(int unitType);

} // namespace BrimholtGlobals
