#pragma once
// What the benchmarks on the shipped world share: reading the world once, a
// new game on it, and mains that run under an offscreen GUI application or
// the program's own.
#include "app/App.h"
#include "core/BrimholtGlobals.h"
#include "core/PictureResources.h"
#include "core/Pictures.h"
#include "game/GameFiles.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "mapwindow/MapView.h"
#include "pieces/AntiAircraft.h"
#include "pieces/Unit.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

#include "app/WindowUi.h"
#include "mapwindow/mapWindow.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <vector>
#include <benchmark/benchmark.h>

namespace BenchSupport {

// The shipped world from the source tree's resources, read once; false, with
// the benchmark skipped, where there is none.
inline bool readShippedWorld(benchmark::State& state) {
    static bool read = false;
    if (read) return true;
    BrimholtGlobals::setResourcesFolder(QStringLiteral(BRIMHOLT_SOURCE_DIR "/resources"));
    if (BrimholtGlobals::MapData().isEmpty()) {
        state.SkipWithError("no MapData.txt in resources/");
        return false;
    }
    BrimholtGlobals::initializeAppGlobals();
    read = true;
    return true;
}

// A new hot-seat game on the shipped world, started once, shown at a scale.
inline bool startShippedGame(benchmark::State& state, int scale) {
    static bool started = false;
    if (!started) {
        if (!readShippedWorld(state)) return false;
        BrimholtGlobals::game = std::make_shared<GameInstance>(false);
        BrimholtGlobals::game->initialize();
        started = true;
    }
    BrimholtGlobals::mapSize = scale;
    return true;
}

// A late game on the game in progress, the hard case of every file, of End
// Turn and of the map's composition: every land zone crowded with its
// holder's stacks and planes, every sea zone with a fleet (940 units on the
// shipped world), each piece standing around its zone's base point where a
// player would put it, half the map and every neutral country changed hands,
// research done and purchases waiting. The board is one a game can reach and
// its saved game loads: no army stands in a land held by an enemy.
inline void crowdBoard(GameInstance& game) {
    game.turnCount = 14;
    // Positions are fractions of the full-size map.
    const QSize west = PictureResources::storedSize(QStringLiteral("FullSizeMapWest.png"));
    const double w = west.width() * 2.0, h = west.height();
    QStringList records;
    for (const auto& zone : BrimholtGlobals::territories) {
        int owner = (zone->ID * 7) % Powers::playable;
        if (!zone->isSeaZone) {
            if (zone->ID % 2 || zone->owner == Powers::neutral) {
                zone->owner = owner;
                // What stood there is the conqueror's, as a gun is captured.
                for (const auto& unit : zone->occupants)
                    if (UnitTypes::isGrounded(unit->type)) unit->owner = owner;
                if (zone->AAGun) zone->AAGun->owner = owner;
            }
            owner = zone->owner;
        }
        int round = 0;
        auto record = [&](int type) {
            const QPointF at = zone->basePoint[3] + QPointF(-50 + 25 * (round % 5), 30 + 20 * (round / 5));
            ++round;
            return QStringLiteral("%1~%2~%3~%4~%5~1~0~False")
                       .arg(type)
                       .arg(owner)
                       .arg(zone->ID)
                       .arg(std::clamp(at.x() / w, 0.0, 1.0), 0, 'f', 6)
                       .arg(std::clamp(at.y() / h, 0.0, 1.0), 0, 'f', 6);
        };
        if (zone->isSeaZone) {
            for (int type : {UnitTypes::battleship, UnitTypes::submarine, UnitTypes::carrier, UnitTypes::transport})
                records << record(type) + (type == UnitTypes::transport ? "~~0~False~False" : "");
        } else {
            for (int type : {UnitTypes::infantry, UnitTypes::tank, UnitTypes::infantry, UnitTypes::tank,
                             UnitTypes::fighter, UnitTypes::bomber, UnitTypes::fighter})
                records << record(type) + (type <= UnitTypes::tank ? "~~4" : "");
        }
    }
    game.createUnits(records.join(QChar(13)));
    for (int p = 0; p < Powers::playable; ++p) {
        auto power = BrimholtGlobals::country(p);
        power->advances = {Weaps::jetPower, Weaps::heavyBombers, Weaps::industrialTechnology};
        for (int type : {UnitTypes::infantry, UnitTypes::tank, UnitTypes::fighter, UnitTypes::carrier})
            power->newUnits.append(power->makePurchasedPiece(type));
    }
}

// The size of the main window the benchmarks play in.
inline constexpr QSize mainWindowSize(1920, 1080);

// The folder of the program's own files (undo snapshots, automatic saves):
// on the build's disk, where forcing a file to the disk costs what it costs
// players.
inline QTemporaryDir& dataFolderOnDisk() {
    static QTemporaryDir folder(QDir::currentPath() + QStringLiteral("/bench-files-XXXXXX"));
    return folder;
}

// Shows a window and lets the platform expose it, so that a repaint
// paints (an unexposed window is painted later, when the loop sees it).
inline void showExposed(QWidget& window) {
    window.show();
    for (int i = 0; i < 200 && !(window.windowHandle() && window.windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
}

// A new hot-seat game on the shipped world at 100 %, shown in the main
// window, started once; under the program's own application. Null, with
// the benchmark skipped, where it cannot be.
inline mapWindow* startMainWindow(benchmark::State& state) {
    static bool started = false;
    if (!started) {
        if (!readShippedWorld(state)) return nullptr;
        BrimholtGlobals::setApplicationDataFolder(dataFolderOnDisk().path());
        static WindowUi windows;
        BrimholtGlobals::registerUi(&windows);
        BrimholtGlobals::mapSize = 3;
        BrimholtGlobals::game = std::make_shared<GameInstance>(false);
        BrimholtGlobals::game->initialize();
        started = true;
        if (mapWindow* w = mapWindow::existing()) {
            w->setGeometry(QRect(QPoint(0, 0), mainWindowSize));
            w->delayTimer_Action();
            showExposed(*w);
        }
    }
    mapWindow* w = mapWindow::existing();
    if (!w) state.SkipWithError("no main window");
    return w;
}

// The yardstick of what a player sees: a bare Qt window of the main
// window's size, nothing of the program's in it, repainted whole.
inline QWidget& bareWindow() {
    // Made on first use and left to the end of the program: a window may not
    // outlive the application object, as a static one would.
    static QWidget* w = new QWidget;
    if (!w->isVisible()) {
        w->setGeometry(QRect(QPoint(0, 0), mainWindowSize));
        showExposed(*w);
    }
    return *w;
}

inline double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

inline double timedBareRepaint() {
    const auto start = std::chrono::steady_clock::now();
    bareWindow().repaint();
    return msSince(start);
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The yardstick alone, in a program that plays in the main window: the bare
// window repainted whole. Register it in each such program with
// BENCHMARK(BenchSupport::bareWindowRepaint)->Name("BareWindowRepaint").
inline void bareWindowRepaint(benchmark::State& state) {
    if (!startMainWindow(state)) return;
    for (auto _ : state) bareWindow().repaint();
}

// Reports what a player waited for, each time measured beside a bare
// window's repaint in the same run: the median and the slowest, the bare
// repaint's median and the ratio of the medians.
inline void reportBesideBare(benchmark::State& state, const std::vector<double>& waits,
                             const std::vector<double>& bare) {
    if (waits.empty()) return;
    state.counters["median_ms"] = median(waits);
    state.counters["slowest_ms"] = *std::max_element(waits.begin(), waits.end());
    state.counters["bare_repaint_ms"] = median(bare);
    state.counters["x_bare"] = median(waits) / median(bare);
}

// The map view the benchmarks draw with, made once.
inline MapView& mapView() {
    static MapView v;
    return v;
}

// The yardstick the map benchmarks are measured against: one plain copy of
// the 100 % map picture into a picture of the same size already in use (no
// new memory, so it measures the copy and not the page faults of a new
// picture). Register it with BENCHMARK in each program.
inline void copyPlainMapInPlace(benchmark::State& state) {
    QImage copy = BrimholtGlobals::plainMap.copy();
    for (auto _ : state) {
        BrimholtGlobals::copyPixels(BrimholtGlobals::plainMap, copy);
        benchmark::DoNotOptimize(copy.constBits());
        benchmark::ClobberMemory();
    }
}

// The yardstick on the map view's own game.
inline void plainCopyOfFullMap(benchmark::State& state) {
    if (!startShippedGame(state, 3)) return;
    mapView().drawMap(false, true, MapStyles::byColor);
    copyPlainMapInPlace(state);
}

// Runs the benchmarks asked for under an offscreen GUI application.
inline int runUnderGuiApplication(int argc, char** argv) {
    GameFiles::keepMemoryForSaves(); // as the program does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Runs the benchmarks asked for under the program's own application,
// offscreen, with the user's folders set aside.
inline int runUnderProgramApplication(int argc, char** argv) {
    GameFiles::keepMemoryForSaves(); // as the program does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace BenchSupport
