#include "game/GameFiles.h"

#include "core/FileTypes.h"
#include "core/StandardGlobals.h"
#include "game/SavedGameFormat.h"
#include "world/PowerInfo.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace GameFiles {

namespace {
const QString untitled = QStringLiteral("Local Game");
const QString autoSaveWord = QStringLiteral(" Autosave");
} // namespace

QString titleForFileName(const QString& title) {
    QString name = title.isEmpty() ? untitled : title;
    for (QChar& c : name)
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control) c = u'_';
    for (QChar& c : name) {
        if (c != u'.') break;
        c = u'_';
    }
    if (name.toUtf8().size() > longestTitleInName) {
        QByteArray bytes = name.toUtf8();
        int n = longestTitleInName;
        // Back to the start of a character so the name stays valid text.
        while (n > 0 && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80) --n;
        bytes.truncate(n);
        name = QString::fromUtf8(bytes);
    }
    return name;
}

QString turnSuffix(const QString& powerName, int turnCount) {
    return QStringLiteral(" (") + powerName + QStringLiteral("'s ") + StandardGlobals::ordinalize(turnCount) +
           QStringLiteral(" Turn)") + FileTypes::SavedGameFile().extension;
}

QString autoSaveName(const QString& title, const QString& powerName, int turnCount) {
    return titleForFileName(title) + autoSaveWord + turnSuffix(powerName, turnCount);
}

bool isAutoSaveName(const QString& fileName) {
    static const QRegularExpression pattern = [] {
        QStringList powers;
        for (const PowerInfo& info : powerInfoTable)
            if (*info.countryName) powers << QRegularExpression::escape(QString::fromUtf8(info.countryName));
        return QRegularExpression(QStringLiteral("^.+") + QRegularExpression::escape(autoSaveWord) + QStringLiteral(" \\((") +
                                  powers.join(u'|') + QStringLiteral(")'s \\d+(st|nd|rd|th) Turn\\)") +
                                  QRegularExpression::escape(FileTypes::SavedGameFile().extension) + u'$');
    }();
    return pattern.match(fileName).hasMatch();
}

namespace {

// Writes all the bytes to a file opened unbuffered, so a full disk fails the
// write itself rather than a flush that nobody hears of. A short write is
// retried, which tells the reason it stopped.
QString writeAll(QFileDevice& file, const QByteArray& bytes) {
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) return file.errorString();
        done += n;
    }
    if (!file.flush()) return file.errorString();
    return QString();
}

QString couldNotWrite(const QString& path, const QString& why) {
    const QString name = QStringLiteral("\"") + QFileInfo(path).fileName() + QStringLiteral("\"");
    // Some of the system's reasons name the file themselves, by its whole
    // path ("Existing file /home/…/x.brhsg is not writable"): the file is
    // named once, as everywhere else.
    if (why.contains(path)) return SavedGameFormat::asSentence(QString(why).replace(path, name));
    return QStringLiteral("The file ") + name + QStringLiteral(" could not be written: ") + why + QStringLiteral(".");
}

// A scratch file is written in place, with no wait for the disk; what a
// failed write left is removed, so no part of a file stays under the name.
QString writeScratch(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) return file.errorString();
    QString why = writeAll(file, bytes);
    file.close();
    if (why.isEmpty() && file.error() != QFileDevice::NoError) why = file.errorString();
    if (!why.isEmpty()) file.remove();
    return why;
}

} // namespace

QString writeWhole(const QString& path, const QByteArray& bytes, Keeping keeping) {
    if (keeping == Keeping::scratch) {
        const QString why = writeScratch(path, bytes);
        return why.isEmpty() ? why : couldNotWrite(path, why);
    }
    // The new bytes go to a file beside the old one, which is replaced only
    // once they are all on disk.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return couldNotWrite(path, file.errorString());
    if (const QString why = writeAll(file, bytes); !why.isEmpty()) {
        file.cancelWriting();
        return couldNotWrite(path, why);
    }
    if (!file.commit()) return couldNotWrite(path, file.errorString());
    return QString();
}

void keepMemoryForSaves() {
#ifdef __GLIBC__
    // Setting these also stops the library moving them by itself, so the
    // heap behaves the same however the run went before. The map pictures,
    // megabytes each and changing size with the map scale, are above the
    // mapping threshold: each is taken from the system and given back whole
    // when it goes, not left in the heap after its scale is left.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 16 * 1024 * 1024);
#endif
}

QString readWhole(const QString& path, QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return SavedGameFormat::asSentence(file.errorString());
    if (file.size() > largestSavedGame) return QStringLiteral("The file is far larger than any saved game.");
    bytes = file.read(largestSavedGame + 1);
    if (bytes.size() > largestSavedGame) return QStringLiteral("The file is far larger than any saved game.");
    if (file.error() != QFileDevice::NoError) return SavedGameFormat::asSentence(file.errorString());
    return QString();
}

} // namespace GameFiles
