// Automatic saves: at most four of the program's own, in "AutoSave Files".
//
// The bytes are taken from the game as it stands, at once; the file is
// written, forced to the disk and the oldest save pruned on the writer
// thread, so ending a turn does not wait for the disk. A failure is told
// afterwards, on the game's thread.
#include "core/BrimholtGlobals.h"
#include "core/FileTypes.h"
#include "game/GameFiles.h"
#include "game/GameInstance.h"
#include "core/GameUi.h"
#include "world/CountryObj.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <utility>

namespace {

constexpr int autoSavesKept = 4;

// When the file was made where the file system knows, else when it was last
// written.
QDateTime age(const QFileInfo& info) {
    const QDateTime born = info.birthTime();
    return born.isValid() ? born : info.lastModified();
}

void tellNotSaved(const QString& why) {
    BrimholtGlobals::ui().eventManagerNotify(QStringLiteral("The game could not be saved automatically."),
                                             why + QStringLiteral("  The game goes on; save it yourself to keep it."),
                                             -1);
}

// Writes one automatic save durably and deletes the oldest beyond the four;
// runs on the writer thread. Returns an explanation for the player, empty on
// success.
QString writeAutoSave(const QString& folder, const QString& name, const QByteArray& bytes) {
    if (!QDir().mkpath(folder)) return QStringLiteral("The folder \"") + folder + QStringLiteral("\" could not be made.");
    // Only the program's own automatic saves count toward the four; a game
    // the player keeps there is never deleted.
    QFileInfoList ours;
    bool replacing = false;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (!FileTypes::SavedGameFile().matches(info.fileName()) || !GameFiles::isAutoSaveName(info.fileName()))
            continue;
        if (info.fileName() == name) replacing = true;
        ours.append(info);
    }
    // The new save is written first, so a failure loses none of the old ones.
    if (QString why = GameFiles::writeWhole(QDir(folder).filePath(name), bytes); !why.isEmpty()) return why;
    if (replacing || ours.size() < autoSavesKept) return QString();
    // Creation times are kept to the millisecond, so two saves can tie; the
    // last write then tells them apart.
    const auto older = [](const QFileInfo& a, const QFileInfo& b) {
        return std::pair(age(a), a.lastModified()) < std::pair(age(b), b.lastModified());
    };
    const QFileInfo* oldest = nullptr;
    for (const QFileInfo& info : ours)
        if (!oldest || older(info, *oldest)) oldest = &info;
    QFile::remove(oldest->absoluteFilePath());
    return QString();
}

} // namespace

void GameInstance::autoSave() {
    QByteArray bytes;
    if (const QString why = bytesForFile(bytes); !why.isEmpty()) {
        tellNotSaved(why);
        return;
    }
    const QString folder = BrimholtGlobals::autoSaveFolder();
    const QString name =
        GameFiles::autoSaveName(title, BrimholtGlobals::country(whoseTurn)->countryName, turnCount);
    GameFiles::writeBehind([folder, name, bytes] { return writeAutoSave(folder, name, bytes); }, tellNotSaved);
}
