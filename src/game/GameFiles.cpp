// Saving, loading, reverting, restarting and leaving a game.
//
// Nothing of the game in progress is given up before its replacement is
// known to be good: a file is read into a game of its own first, and a
// failure is told to the player while the game goes on as it was.
#include "game/GameFiles.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "core/FileTypes.h"
#include "game/GameInstance.h"
#include "game/GameSetup.h"
#include "game/Installation.h"
#include "core/GameMessages.h"
#include "core/GameUi.h"
#include "core/NiceMemoryBlock.h"
#include "game/SavedGameFormat.h"
#include "core/StandardGlobals.h"
#include "game/WorldState.h"
#include "world/CountryObj.h"

#include <QFileInfo>

namespace {

// True while the save dialog is up, on every way out.
class Alerting {
public:
    Alerting() { StandardGlobals::alerting = true; }
    ~Alerting() { StandardGlobals::alerting = false; }
};

void tellUnreadable(const QString& detail) {
    BrimholtGlobals::ui().gameAlertNotify(SavedGameFormat::unreadableMessage,
                                          SavedGameFormat::unchangedBecause(detail), -1);
}

// The file's name as the alert quotes it.
QString named(const QString& path) { return QStringLiteral("\"") + QFileInfo(path).fileName() + QStringLiteral("\": "); }

// Reads and checks a saved game's bytes, or tells the player why not, naming
// the file they came from (none for the host's bytes).
std::optional<LoadedGame> readGameOrTell(const GameInstance& beside, const QByteArray& bytes,
                                         const QString& path = QString()) {
    NiceMemoryBlock block(bytes);
    try {
        return beside.read(block);
    } catch (const ReadError& e) {
        const QString why = StandardGlobals::printableExcerpt(QString::fromStdString(e.what()), 200);
        tellUnreadable(path.isEmpty() ? why : named(path) + why);
        return std::nullopt;
    }
}

std::optional<QByteArray> readFileOrTell(const QString& path) {
    // An automatic save still being written is read whole once it is done.
    GameFiles::finishWriting();
    QByteArray bytes;
    const QString why = GameFiles::readWhole(path, bytes);
    if (why.isEmpty()) return bytes;
    tellUnreadable(named(path) + why);
    return std::nullopt;
}

const QString defaultQuestion; // empty: the alert asks its own default question

} // namespace

QString GameInstance::bytesForFile(QByteArray& bytes) const {
    try {
        bytes = savedGameBytes();
    } catch (const BrimholtError& e) {
        // A number the format cannot hold: no file rather than a wrong one.
        return QStringLiteral("The game holds more than its file can: ") + QString::fromStdString(e.what()) +
               QStringLiteral(".");
    }
    return QString();
}

QString GameInstance::writeToFile(const QString& path, GameFiles::Keeping keeping) const {
    QByteArray bytes;
    if (QString why = bytesForFile(bytes); !why.isEmpty()) return why;
    return GameFiles::writeWhole(path, bytes, keeping);
}

bool GameInstance::save() {
    const QString suffix = GameFiles::turnSuffix(BrimholtGlobals::country(whoseTurn)->countryName, turnCount);
    Alerting alerting;
    QString path = BrimholtGlobals::ui().chooseFileToSave(GameFiles::titleForFileName(title) + suffix);
    if (path.isEmpty()) return false;
    // Files are told apart by extension: without it the game could not open
    // its own save.
    if (!FileTypes::SavedGameFile().matches(path)) path += FileTypes::SavedGameFile().extension;
    // An untitled game takes its title from the file's name, and the file
    // holds the title; both stay as they were if the file is not written.
    const QString oldTitle = title;
    if (title.isEmpty()) {
        QString name = QFileInfo(path).fileName();
        if (const qsizetype at = name.indexOf(suffix); at >= 0) name.remove(at, suffix.size());
        const QString extension = FileTypes::SavedGameFile().extension;
        if (const qsizetype at = name.indexOf(extension); at >= 0) name.remove(at, extension.size());
        title = name;
    }
    // An automatic save of the same name still being written lands first,
    // not over the player's.
    GameFiles::finishWriting();
    if (const QString why = writeToFile(path); !why.isEmpty()) {
        title = oldTitle;
        BrimholtGlobals::ui().gameAlertNotify(QStringLiteral("The game could not be saved."), why, -1);
        return false;
    }
    myFile = path;
    changed = false;
    return true;
}

bool GameInstance::revert(const QByteArray& hostData) {
    if (isHosting()) {
        if (status == GS::inProgress &&
            !BrimholtGlobals::ui().gameAlertConfirm(
                QStringLiteral("Are you sure you want to revert to your last saved game position?"),
                QStringLiteral("Reverting cannot be undone.")))
            return false;
        const auto bytes = readFileOrTell(myFile);
        if (!bytes) return false;
        auto loaded = readGameOrTell(*this, *bytes, myFile);
        if (!loaded) return false;
        if (!sendAction(GM::revert, *bytes, QStringLiteral("revert"))) return false;
        takeOver(std::move(*loaded), false);
        return true;
    }
    // Read whole before anything changes; a copy that cannot read the host's
    // game cannot go on with it (the ReadError says why).
    NiceMemoryBlock block(hostData);
    LoadedGame loaded = read(block);
    takeOver(std::move(loaded), false);
    BrimholtGlobals::ui().eventManagerNotify(
        QStringLiteral("The game that you are playing has been reverted to a previously saved position."),
        QStringLiteral("The host of your game has decided to revert to the last point at which the game was "
                       "saved.  Anything that had happened in the game since that point has thus been undone."),
        -1);
    return true;
}

bool GameInstance::restart() {
    GameUi& ui = BrimholtGlobals::ui();
    if (isHosting() && status == GS::inProgress && changed &&
        !ui.gameAlertConfirm(
            QStringLiteral("Are you sure you want to start over from the beginning of the game?"),
            QStringLiteral("If you restart the game, your current game (unless saved) will be permanently lost.")))
        return false;
    // A restart goes ahead only when the starting units read, so it never
    // leaves an empty board behind.
    if (const QString why = Installation::startingUnitsProblem(); !why.isEmpty()) {
        // Another copy cannot follow its host.
        if (!isHosting()) throw ReadError("the starting units could not be read: " + why.toStdString());
        ui.gameAlertNotify(QStringLiteral("The game could not be restarted."),
                           SavedGameFormat::unchangedBecause(why), -1);
        return false;
    }
    if (isHosting() && !sendAction(GM::restart, QByteArray(), QStringLiteral("restart"))) return false;
    terminate(false);
    initialize();
    if (!isHosting())
        ui.eventManagerNotify(
            QStringLiteral("The game that you were playing has been restarted from the beginning."),
            QStringLiteral("The host of your game decided to abort the game that was in progress and completely "
                           "start over."),
            -1);
    myFile.clear();
    return true;
}

bool GameInstance::takesGameMessage(int kind) const {
    if (kind == GM::restart || kind == GM::revert) return status == GS::inProgress || status == GS::interrupted;
    // The set-up has no actions; a quit and a few messages of no action come whenever.
    return status == GS::inProgress || kind == GM::autoStackPref || kind == GM::alertDismissed || kind == GM::quit;
}

bool GameInstance::quitGame(bool quitApp, const QString& notice) {
    GameUi& ui = BrimholtGlobals::ui();
    if (notice.isEmpty()) {
        if (status == GS::inProgress) {
            if (changed && isHosting()) {
                const int answer = ui.gameAlertAskToSave(defaultQuestion, QString());
                if (answer == DlgButton::cancel) return false;
                if (answer == DlgButton::ok && !save()) return false;
            }
            // The player leaves whether or not the others heard it.
            if (networked) static_cast<void>(sendToAllPlayers(GM::quit, localUserName().toUtf8()));
        }
    } else {
        QString message;
        QString explanation;
        if (notice.contains(QChar(13))) {
            message = notice.section(QChar(13), 0, 0);
            explanation = notice.section(QChar(13), 1, 1);
        } else {
            message = QStringLiteral("The player \"") + notice + QStringLiteral("\" has left the game.");
            explanation = QStringLiteral("Because one of the players has left, the game cannot be continued at this time.");
        }
        if (isHosting() && changed) {
            explanation += QStringLiteral("  Would you like to save before exiting?");
            if (ui.gameAlertAskToSave(message, explanation) == DlgButton::ok) save();
        } else {
            ui.gameAlertNotify(message, explanation, -1);
        }
    }
    if (quitApp) ui.quitApplication();
    const bool wasNetworked = networked;
    // Ending the game may drop the last reference to this object.
    terminate(true);
    if (wasNetworked)
        GameSetup::clear();
    else
        ui.showMainMenu();
    return true;
}

namespace BrimholtGlobals {

QString getFileToOpen(bool autoSave) {
    // The folder shows every automatic save asked for so far.
    if (autoSave) GameFiles::finishWriting();
    return ui().chooseFileToOpen(autoSave ? autoSaveFolder() : QString());
}

bool loadSavedGame(bool autoSave) {
    const QString path = getFileToOpen(autoSave);
    if (path.isEmpty()) return false;
    // Read before asking anything: a damaged file must not cost the player a
    // save question, or the game in progress.
    const auto bytes = readFileOrTell(path);
    if (!bytes) return false;
    const std::shared_ptr<GameInstance> target = game ? game : std::make_shared<GameInstance>(false);
    auto loaded = readGameOrTell(*target, *bytes, path);
    if (!loaded) return false;
    if (game && game->status == GS::inProgress && game->changed) {
        const int answer = ui().gameAlertAskToSave(defaultQuestion, QString());
        if (answer == DlgButton::cancel) return false;
        if (answer == DlgButton::ok && !game->save()) return false;
    }
    // The save question may have ended the game meanwhile (a message from
    // the host); the loaded game then starts a local one.
    const std::shared_ptr<GameInstance> into = game ? game : target;
    game = into;
    into->myFile = path;
    into->takeOver(std::move(*loaded), false);
    return true;
}

bool startNewGame(const std::shared_ptr<GameInstance>& fresh) {
    std::optional<WorldState> built;
    QString why;
    {
        WorldSwap swap(fresh);
        try {
            fresh->setUpStartingPosition();
            if (fresh->allUnits.isEmpty()) why = QStringLiteral("The starting units could not be found.");
        } catch (const ReadError& e) {
            why = QString::fromStdString(e.what());
        } catch (const BrimholtError& e) {
            why = QString::fromStdString(e.what());
        }
        // Kept only when whole; otherwise the swap throws it away.
        if (why.isEmpty()) built = swap.keep();
    }
    if (!built) {
        ui().gameAlertNotify(QStringLiteral("The new game could not be started."),
                             SavedGameFormat::unchangedBecause(why), -1);
        return false;
    }
    // The old game's pieces leave the board in their own world; then the new
    // world goes in whole, and the new game with it.
    if (const std::shared_ptr<GameInstance> old = game) old->terminate(false);
    built->putBack();
    game = fresh;
    fresh->beginPlay();
    return true;
}

} // namespace BrimholtGlobals
