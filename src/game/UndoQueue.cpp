// Undo snapshots: the whole game before each undoable action, numbered
// files in a folder of this run of the program under "Undo Data", so two
// copies of the program never take each other's snapshots.
//
// Only this run writes in its folder, so once the folder has been read the
// queue knows its highest number and a move costs no listing. A snapshot
// only has to outlive the turn, not a crash: it is written plainly, with no
// wait for the disk.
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

// The names of the snapshots in a folder; an absent folder holds none.
QStringList snapshotNames(const QString& folder) {
    QStringList names;
    // Names alone, unsorted: nothing here needs more of the folder.
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort))
        if (FileTypes::UndoFile().matches(name)) names.append(name);
    return names;
}

// The newest snapshot's number as the folder shows it, 0 for none.
qint64 listedHighest(const QString& folder) {
    qint64 highest = 0;
    for (const QString& name : snapshotNames(folder)) highest = std::max(highest, snapshotNumber(name));
    return highest;
}

// The highest number of the queue, as this run left it: valid for the one
// folder, forgotten whenever the queue changes by other means than a new
// snapshot (an undo, a clear, the folder removed).
struct KnownHighest {
    QString folder;
    qint64 number = 0;
    bool known = false;
} knownHighest;

void forgetHighest() { knownHighest.known = false; }

qint64 highestSnapshot(const QString& folder) {
    if (!knownHighest.known || knownHighest.folder != folder) knownHighest = {folder, listedHighest(folder), true};
    return knownHighest.number;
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
        forgetHighest();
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
        // Just made, it holds nothing: no listing before the first snapshot.
        knownHighest = {folder, 0, true};
    }
    // Scratch data of this run: not worth a wait for the disk before every
    // move. A snapshot that could not be written whole leaves no file.
    const qint64 next = highestSnapshot(folder) + 1;
    const QString why = game->writeToFile(snapshotPath(folder, next), GameFiles::Keeping::scratch);
    if (why.isEmpty()) {
        knownHighest.number = next;
        return true;
    }
    tell(QStringLiteral("This action cannot be undone."), why);
    return false;
}

void prepareUndoSnapshots() {
    if (!game) return;
    QByteArray unused;
    // A game too large for its file is told when a snapshot is asked for.
    static_cast<void>(game->bytesForFile(unused));
}

bool undoLastAction() {
    brimholtCheck(game != nullptr, "an action was undone with no game");
    const QString folder = undoFolder();
    // An undo is rare: the folder is read afresh, and the queue reads it
    // again at the next snapshot.
    forgetHighest();
    const qint64 newest = listedHighest(folder);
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
    if (!game->sendAction(GM::undo, bytes, QStringLiteral("undo"))) return false;
    // The snapshot is used up only now that the game it holds is in play.
    const std::shared_ptr<GameInstance> current = game;
    current->takeOver(std::move(*loaded), true);
    if (!QFile::remove(path))
        tell(QStringLiteral("The next undo may repeat this one."),
             QStringLiteral("The undo information just used could not be deleted."));
    return true;
}

void clearUndoQueue() {
    const QString folder = undoFolder();
    // Every phase clears the queue: when this run knows what the folder
    // holds, the snapshots are deleted by number, and an empty queue costs
    // nothing. Numbers an undo used up are gone already.
    if (knownHighest.known && knownHighest.folder == folder) {
        for (qint64 number = knownHighest.number; number > 0; --number) {
            QFile snapshot(snapshotPath(folder, number));
            if (!snapshot.remove() && snapshot.exists()) {
                forgetHighest();
                throw BrimholtError("an undo snapshot could not be deleted");
            }
        }
    } else {
        forgetHighest();
        for (const QString& name : snapshotNames(folder))
            if (!QFile::remove(QDir(folder).filePath(name))) throw BrimholtError("an undo snapshot could not be deleted");
    }
    // Numbering starts again at 1.
    knownHighest = {folder, 0, true};
}

void removeUndoFolder() {
    forgetHighest();
    const QString folder = undoFolder();
    if (QDir(folder).exists()) QDir(folder).removeRecursively();
}

bool lastActionUndoable() {
    const QString folder = undoFolder();
    // The number this run knows, once it knows one; else what the folder holds.
    if (knownHighest.known && knownHighest.folder == folder) return knownHighest.number > 0;
    return !snapshotNames(folder).isEmpty();
}

} // namespace BrimholtGlobals
