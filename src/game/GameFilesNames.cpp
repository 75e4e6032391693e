#include "game/GameFiles.h"

#include "core/FileTypes.h"
#include "core/StandardGlobals.h"
#include "world/PowerInfo.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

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

QString writeWhole(const QString& path, const QByteArray& bytes) {
    // The new bytes go to a file beside the old one, which is replaced only
    // once they are all on disk.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return why;
    }
    if (!file.commit()) return file.errorString();
    return QString();
}

QString readWhole(const QString& path, QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return file.errorString();
    if (file.size() > largestSavedGame) return QStringLiteral("The file is far larger than any saved game.");
    bytes = file.read(largestSavedGame + 1);
    if (bytes.size() > largestSavedGame) return QStringLiteral("The file is far larger than any saved game.");
    if (file.error() != QFileDevice::NoError) return file.errorString();
    return QString();
}

} // namespace GameFiles
