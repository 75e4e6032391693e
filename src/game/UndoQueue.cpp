// Undo snapshots: the whole game before each undoable action, numbered
// files in a folder of this run of the program under "Undo Data", so two
// copies of the program never take each other's snapshots.
#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "core/FileTypes.h"
#include "game/GameFiles.h"
#include "game/GameInstance.h"
#include "core/GameMessages.h"
#include "core/GameUi.h"
#include "core/NiceMemoryBlock.h"
#include "game/SavedGameFormat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <csignal>

namespace {

// The number a snapshot's name begins with; 0 when it begins with none.
qint64 snapshotNumber(const QString& fileName) {
    qsizetype digits = 0;
    while (digits < fileName.size() && fileName[digits].isDigit() && digits < 18) ++digits;
    return digits == 0 ? 0 : fileName.left(digits).toLongLong();
}

// The newest snapshot's number, 0 for none.
qint64 highestSnapshot(const QString& folder) {
    qint64 highest = 0;
    // Names alone, unsorted: this runs before every move.
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::NoSort))
        if (FileTypes::UndoFile().matches(name)) highest = std::max(highest, snapshotNumber(name));
    return highest;
}

QString snapshotPath(const QString& folder, qint64 number) {
    return QDir(folder).filePath(QString::number(number) + FileTypes::UndoFile().extension);
}

bool processIsGone(qint64 pid) {
#ifdef Q_OS_UNIX
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
#else
    return false;
#endif
}

// The folders of earlier runs that ended without removing theirs.
void removeAbandonedFolders() {
    const QDir parent(QFileInfo(BrimholtGlobals::undoFolder()).absolutePath());
    const qint64 self = QCoreApplication::applicationPid();
    for (const QString& name : parent.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isNumber = false;
        const qint64 pid = name.toLongLong(&isNumber);
        if (isNumber && pid != self && processIsGone(pid)) QDir(parent.filePath(name)).removeRecursively();
    }
}

void removeOwnFolder() { BrimholtGlobals::removeUndoFolder(); }

void tell(const QString& message, const QString& why) { BrimholtGlobals::ui().gameAlertNotify(message, why, -1); }

} // namespace

namespace BrimholtGlobals {

bool makeUndoable() {
    brimholtCheck(game != nullptr, "an undo point was asked for with no game");
    const QString folder = undoFolder();
    if (!QDir(folder).exists()) {
        removeAbandonedFolders();
        if (!QDir().mkpath(folder)) {
            tell(QStringLiteral("This action cannot be undone."),
                 QStringLiteral("The folder \"") + folder + QStringLiteral("\" could not be made."));
            return false;
        }
        static bool cleanupRegistered = false;
        if (!cleanupRegistered && QCoreApplication::instance()) {
            qAddPostRoutine(removeOwnFolder);
            cleanupRegistered = true;
        }
    }
    // Scratch data of this run: never half-written, but not worth a wait for
    // the disk before every move.
    const QString why =
        game->writeToFile(snapshotPath(folder, highestSnapshot(folder) + 1), GameFiles::Keeping::scratch);
    if (why.isEmpty()) return true;
    tell(QStringLiteral("This action cannot be undone."), why);
    return false;
}

bool undoLastAction() {
    brimholtCheck(game != nullptr, "an action was undone with no game");
    const QString folder = undoFolder();
    const qint64 newest = highestSnapshot(folder);
    if (newest == 0) return false;
    const QString path = snapshotPath(folder, newest);
    QByteArray bytes;
    if (const QString why = GameFiles::readWhole(path, bytes); !why.isEmpty()) {
        tell(QStringLiteral("The last action could not be undone."), why);
        return false;
    }
    NiceMemoryBlock block(bytes);
    std::optional<LoadedGame> loaded;
    try {
        loaded.emplace(game->read(block));
    } catch (const ReadError& e) {
        tell(QStringLiteral("The last action could not be undone."),
             SavedGameFormat::unchangedBecause(QString::fromStdString(e.what())));
        return false;
    }
    // The other players restore the same bytes, counting the same iteration.
    if (game->networked) game->sendToAllPlayers(GM::undo, bytes);
    // The snapshot is used up only now that the game it holds is in play.
    const std::shared_ptr<GameInstance> current = game;
    current->takeOver(std::move(*loaded), true);
    if (!QFile::remove(path))
        tell(QStringLiteral("The next undo may repeat this one."),
             QStringLiteral("The undo information just used could not be deleted."));
    return true;
}

} // namespace BrimholtGlobals
