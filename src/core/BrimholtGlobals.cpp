#include "core/BrimholtGlobals.h"

#include "core/BrimholtError.h"
#include "core/FileTypes.h"
#include "core/FilesBehind.h"

#include <QCoreApplication>
#include <algorithm>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace BrimholtGlobals {

QImage map;
QImage plainMap;
QImage templateMap;
QRegion plainMapRecoloured;
int mapSize = 0;

namespace {
QSize installedFullMapSize;
}

QSizeF fullMapSize() {
    if (!installedFullMapSize.isEmpty()) return QSizeF(installedFullMapSize);
    if (map.isNull() || mapSize < 0 || mapSize > 3) return QSizeF();
    return QSizeF(map.size()) * 100.0 / mapScalePercent[mapSize];
}

void setFullMapSize(const QSize& size) { installedFullMapSize = size; }

QImage unitIcons[9][5][4][2];
QVector<QImage> dieFaces;
QImage columnLabels[2][5];
std::array<QString, Weaps::count + 1> advanceNames;

bool friendly(int a, int b) {
    // A power index read from a file or a message may be anything.
    if (a > Powers::sea || b > Powers::sea) throw ReadError("A power index " + std::to_string(std::max(a, b)) + " is no power.");
    if (a > 5 || b > 5) throw BrimholtError("friendly() asked about the sea");
    auto side = [](int p) {
        if (p == 0 || p == 2 || p == 4) return 1; // Allies
        if (p == 1 || p == 3) return 2;           // Axis
        return 0;                                 // neutral or no power
    };
    return side(a) != 0 && side(a) == side(b);
}

namespace {

QString resourcesOverride;
QString applicationDataOverride;

// One shipped text file, read at most once per run.
struct DataFileReader {
    const char* fileName;
    QString permaText = {};
    bool loaded = false;

    const QString& text() {
        if (loaded) return permaText;
        loaded = true;
        QFile file(resourcePath(QString::fromLatin1(fileName)));
        if (!file.open(QIODevice::ReadOnly)) return permaText;
        // Line ends stay as stored: the parsers split at carriage returns.
        permaText = QString::fromUtf8(file.readAll());
        return permaText;
    }
};

DataFileReader mapDataReader{"MapData.txt"};
DataFileReader labelDataReader{"LabelData.txt"};
DataFileReader startingUnitsReader{"StartingUnitsData"};

bool isFileOfType(const QFileInfo& info, const DocumentType& type) {
    return info.isFile() && type.matches(info.fileName());
}

// The files of one type in a folder; an absent folder holds none.
QFileInfoList filesOfType(const QString& folder, const DocumentType& type) {
    QFileInfoList found;
    QDir dir(folder);
    if (!dir.exists()) return found;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& info : entries)
        if (isFileOfType(info, type)) found.append(info);
    return found;
}

} // namespace

QString resourcesFolder() {
    if (!resourcesOverride.isEmpty()) return resourcesOverride;
    const QDir exeDir(QCoreApplication::applicationDirPath());
    const QString beside = exeDir.absoluteFilePath(QStringLiteral("../Resources"));
    if (QDir(beside).exists()) return QDir::cleanPath(beside);
    return QDir::cleanPath(exeDir.absoluteFilePath(QStringLiteral("../") + QStringLiteral(BRIMHOLT_INSTALL_RESOURCES)));
}

void setResourcesFolder(const QString& folder) { resourcesOverride = folder; }

QString resourcePath(const QString& name) { return QDir(resourcesFolder()).filePath(name); }

QString MapData() { return mapDataReader.text(); }
QString LabelData() { return labelDataReader.text(); }
QString StartingUnitsData() { return startingUnitsReader.text(); }

void resetDataFileReaders() {
    for (DataFileReader* reader : {&mapDataReader, &labelDataReader, &startingUnitsReader}) {
        reader->permaText.clear();
        reader->loaded = false;
    }
}

QString applicationDataFolder() {
    if (!applicationDataOverride.isEmpty()) return applicationDataOverride;
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(base).filePath(QStringLiteral("Brimholt"));
}

QString undoFolder() {
    return QDir(applicationDataFolder())
        .filePath(QStringLiteral("Undo Data/") + QString::number(QCoreApplication::applicationPid()));
}

void setApplicationDataFolder(const QString& folder) {
    // What is still being written goes to the folder it was meant for.
    filesBehind().finish();
    applicationDataOverride = folder;
}

QString autoSaveFolder() { return QDir(applicationDataFolder()).filePath(QStringLiteral("AutoSave Files")); }

// A save still being written counts: it is there by the time the folder is
// opened.
bool autoSaveFilesExist() {
    return filesBehind().pending() || !filesOfType(autoSaveFolder(), FileTypes::SavedGameFile()).isEmpty();
}

} // namespace BrimholtGlobals
