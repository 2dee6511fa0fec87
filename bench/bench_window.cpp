// The window's costs on the offscreen platform: the click on "Alle" until the view is filled
// and the figures are set, with and without the view's first paint; the org-tax change; the
// filter typed on "Alle"; lines appended to a log "Alle" shows (the live log); the overview's
// opening; the event loop's stall while a log grows with the overview open; the start-up, also
// on today's client's layout, where it chooses the Prefs tree among a Steam library's Proton
// prefixes, next to the older layout with as many characters.
//
//   quorvane_bench_window --data=FOLDER [Google Benchmark flags]
//   quorvane_bench_window --data=FOLDER --memory=idle|alle|plain [--threads=N]
//
// The second form measures one case's memory in a process of its own and prints it as one line
// of key=value pairs: "idle" a shown window over the 1,000,000-line game folder, "alle" the same
// window after the click (its logs read by N threads; by one per core without --threads),
// "plain" a QPlainTextEdit given the same cleaned text.

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/filter_edit.h"
#include "app/language.h"
#include "app/log_follower.h"
#include "app/log_view.h"
#include "app/main_window.h"
#include "app/overview_model.h"
#include "app/overview_window.h"
#include "app/sale_notifier.h"
#include "app/text_codec.h"
#include "bench/bench_support.h"
#include "common/character.h"
#include "common/file_system.h"
#include "common/user_folders.h"
#include "discovery/discovery.h"
#include "discovery/prefs_tree.h"
#include "shoplog/shop_log.h"
#include "tests/app/scripted_dialogs.h"

namespace app = quorvane::app;
namespace bench = quorvane::bench;
namespace common = quorvane::common;
namespace discovery = quorvane::discovery;
namespace shoplog = quorvane::shoplog;

namespace {

std::string gDataFolder;

// The game folder of 3,000 characters the stall is measured on.
constexpr const char* kStallSet = "overview-3000";
// How long each iteration of the stall measurement runs the event loop: ten of them hold several
// walks of that tree.
constexpr int kStallIterationMs = 3000;
// The start-up on today's client's layout, a Steam library of 200 Proton prefixes with 10
// installations of 50 characters, and on the older layout with the 50 of the tree in use.
constexpr const char* kTreeSets[] = {"tree-steam-200x10x50", "tree-game-50"};

// The digits of a figure as shown, without separators, spaces and " Credits".
std::int64_t digitsOf(const QString& text) {
    QString digits;
    for (const QChar c : text) {
        if (c.isDigit()) {
            digits += c;
        }
    }
    return digits.toLongLong();
}

// A settings folder whose QuorvaneCfg.ini knows the game folder and the characters, as a
// previous run left it.
std::string writeSettings(const std::string& name, const std::string& gameDir,
                          const common::CharacterList& characters) {
    const std::string folder = gDataFolder + "/settings/" + name + "/";
    std::filesystem::create_directories(folder);
    std::string ini =
        "[ProgrammIntern]\r\nFirstrun=0\r\n[AnarchyOnline]\r\nVerzeichnis=" + gameDir +
        "\r\n[Charcount]\r\nChars=" + std::to_string(characters.size()) + "\r\n";
    for (std::size_t i = 0; i < characters.size(); ++i) {
        ini += "[Char" + std::to_string(i + 1) + "]\r\nChars=" + characters[i].characterFolder +
               "," + characters[i].accountFolder + "," + characters[i].displayName + "\r\n";
    }
    std::ofstream file(folder + "QuorvaneCfg.ini", std::ios::binary | std::ios::trunc);
    file << ini;
    if (!file.flush()) {
        throw std::runtime_error("cannot write the settings in " + folder);
    }
    return folder;
}

// The control of form named name, found by its object name as the tests find it.
template <typename T>
T& control(const app::MainWindow& form, const char* name) {
    T* found = form.findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr) {
        throw std::runtime_error(std::string("the window has no ") + name);
    }
    return *found;
}

// The main window and the controls the benchmarks drive, found once, outside the timed loops.
struct Form {
    explicit Form(app::MainWindow& window)
        : window(window),
          list(control<QListWidget>(window, "characterList")),
          view(control<app::LogView>(window, "logView")),
          filter(control<app::FilterEdit>(window, "filterEdit")),
          orgTax(control<QSpinBox>(window, "orgTaxSpin")),
          income(control<QLabel>(window, "incomeLabel")),
          orgShare(control<QLabel>(window, "orgShareLabel")),
          overviewAction(control<QAction>(window, "overviewAction")),
          follower(control<app::LogFollower>(window, "logFollower")) {}

    // The overview while it is open; null otherwise.
    app::OverviewWindow* overview() const {
        return window.findChild<app::OverviewWindow*>(QStringLiteral("overviewWindow"));
    }

    app::MainWindow& window;
    QListWidget& list;
    app::LogView& view;
    app::FilterEdit& filter;
    QSpinBox& orgTax;
    QLabel& income;
    QLabel& orgShare;
    QAction& overviewAction;
    app::LogFollower& follower;
};

// A started and shown window, with dialogs that answer without blocking.
struct Window {
    explicit Window(const std::string& settingsFolder)
        : mainWindow(std::make_unique<app::MainWindow>(settingsFolder, dialogs, translations)),
          form(*mainWindow) {
        mainWindow->show();
        QCoreApplication::processEvents();
        // The list fills once the search for the characters has ended.
        while (mainWindow->searchingCharacters()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }

    // Fails when start-up asked or reported anything: then it did not start as a user's would.
    void expectQuiet() const {
        if (!dialogs.shown().empty()) {
            throw std::runtime_error("start-up showed: " +
                                     dialogs.shown().front().text.toStdString());
        }
    }

    quorvane::testing::ScriptedDialogs dialogs;
    // German, whatever the machine's language.
    app::Translations translations{QStringList()};
    std::unique_ptr<app::MainWindow> mainWindow;
    Form form;
};

// A window over game whose settings, named settingsName, store no characters: start-up finds them.
std::unique_ptr<Window> windowOver(const std::string& game, const std::string& settingsName) {
    auto window = std::make_unique<Window>(writeSettings(settingsName, game, {}));
    window->expectQuiet();
    return window;
}

// A window over the game folder of set.
std::unique_ptr<Window> windowOver(const std::string& set) {
    return windowOver(bench::gameFolder(gDataFolder, set), set);
}

// The click on "Alle", the last entry, as a user's click reaches the list: a change of its
// selection. The selection is dropped first, quietly, so that the click is one again.
void clickAlle(const Form& form) {
    {
        const QSignalBlocker quiet(form.list);
        form.list.clearSelection();
    }
    form.list.setCurrentRow(form.list.count() - 1);
}

// Where the bytes of the first log shown lie: the same after a click that reused the buffers.
const char* firstLogBytes(const Form& form) {
    const auto& parts = form.view.lines()->parts();
    return parts.empty() || parts.front() == nullptr ? nullptr : parts.front()->bytes().data();
}

void expectAlleShown(const Form& form, const std::map<std::string, std::int64_t>& summary) {
    bench::expectEqual(static_cast<std::int64_t>(form.view.lineCount()), summary.at("lines"),
                       "the number of lines shown");
    bench::expectEqual(digitsOf(form.income.text()), summary.at("total"), "the income shown");
}

// The set-up of the benchmarks on "Alle": reads set's summary into summary, starts a window over
// game (set's game folder, or a copy of it) and clicks "Alle", which must show every line and the
// total.
std::unique_ptr<Window> windowShowingAlle(const std::string& set,
                                          std::map<std::string, std::int64_t>& summary,
                                          const std::string& game,
                                          const std::string& settingsName) {
    summary = bench::readSummary(bench::gameFolder(gDataFolder, set));
    auto window = windowOver(game, settingsName);
    clickAlle(window->form);
    expectAlleShown(window->form, summary);
    return window;
}

std::unique_ptr<Window> windowShowingAlle(const std::string& set,
                                          std::map<std::string, std::int64_t>& summary) {
    return windowShowingAlle(set, summary, bench::gameFolder(gDataFolder, set), set);
}

// How a timed click of (c) finds its memory.
enum class Memory {
    // The buffers of the previous click's log, which the window keeps for the next: its second
    // and later clicks on "Alle".
    Reused,
    // Fresh memory: the window's first click on "Alle". Before each round, while the timer is
    // paused, a click on the first character makes the window give the large buffers back (a
    // small log does not need them; the window keeps no spares), and the freed memory goes back
    // to the system.
    Fresh,
    // A return to "Alle" soon after a click on a character, which kept the logs of "Alle" as
    // spares: before each round, while the timer is paused, the click on the first character.
    Back,
};

// Whether a timed click of (c) includes the view's first paint after it.
enum class Paint {
    Timed,
    // Painted while the timer is paused, so that each click still follows a painted view: the
    // click alone, which is what grows with the logs; the paint costs a screenful at any size.
    Paused,
};

// (c) The click on "Alle", until the view is filled and the figures are set, and the view's
// first paint after it; its logs read by `threads` threads at once (0: as many as the window
// takes, one per core).
void ClickAlle(benchmark::State& state, const std::string& set, Memory memory, Paint paint,
               std::size_t threads = 0) {
    std::map<std::string, std::int64_t> summary;
    std::unique_ptr<Window> window;
    if (!bench::verified(state, [&] {
            window = windowShowingAlle(set, summary);
            window->form.follower.setReaderThreads(threads);
            if (memory == Memory::Fresh) {
                window->form.follower.setSparesKeptFor(std::chrono::milliseconds(0));
            }
            // A click must fill the view afresh, or the loop below would time nothing.
            const char* firstBytes = firstLogBytes(window->form);
            window->form.view.clear();
            clickAlle(window->form);
            expectAlleShown(window->form, summary);
            // The reused rounds are to time the reuse: the second click reads into the buffers
            // of the first.
            if (memory == Memory::Reused && firstLogBytes(window->form) != firstBytes) {
                throw std::runtime_error("a repeated click did not reuse the log's buffers");
            }
            window->expectQuiet();
        })) {
        return;
    }
    const Form& form = window->form;
    for (auto _ : state) {
        if (memory != Memory::Reused) {
            state.PauseTiming();
            form.list.setCurrentRow(0);
            bench::returnFreedMemory();
            state.ResumeTiming();
        }
        // The click empties the view itself before it reads the logs.
        clickAlle(form);
        if (paint == Paint::Paused) {
            state.PauseTiming();
        }
        form.view.repaint();
        if (paint == Paint::Paused) {
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(state.iterations() * summary.at("log_bytes"));
    state.counters["log_bytes"] = static_cast<double>(summary.at("log_bytes"));
}

void ClickAlleReused(benchmark::State& state, const std::string& set) {
    ClickAlle(state, set, Memory::Reused, Paint::Timed);
}

void ClickAlleFilled(benchmark::State& state, const std::string& set) {
    ClickAlle(state, set, Memory::Reused, Paint::Paused);
}

void ClickAlleFresh(benchmark::State& state, const std::string& set) {
    ClickAlle(state, set, Memory::Fresh, Paint::Timed);
}

void ClickAlleBack(benchmark::State& state, const std::string& set) {
    ClickAlle(state, set, Memory::Back, Paint::Timed);
}

// The filled click with its logs read by one thread: what each byte costs whatever the number of
// logs, which the threads of the others split the more the more logs there are.
void ClickAlleFilledOneThread(benchmark::State& state, const std::string& set) {
    ClickAlle(state, set, Memory::Reused, Paint::Paused, 1);
}

// (m) The click of (c) with its logs read by a given number of threads, from fresh memory (the
// first click) and from the buffers of the click before (warm), beside `wc -l` in the same run.
void addClickAlleThreads(const std::string& set, Memory memory, std::size_t threads) {
    benchmark::RegisterBenchmark(
        ("ClickAlleThreads/" + set + (memory == Memory::Fresh ? "/fresh/" : "/warm/") +
         std::to_string(threads))
            .c_str(),
        [memory, threads](benchmark::State& state, const std::string& s) {
            ClickAlle(state, s, memory, Paint::Timed, threads);
        },
        set)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

// Part of (c): the view's first paint after the click, alone. It lays out and draws a screenful,
// whatever the size of the log.
void FirstPaint(benchmark::State& state, const std::string& set) {
    std::map<std::string, std::int64_t> summary;
    std::unique_ptr<Window> window;
    if (!bench::verified(state, [&] {
            window = windowShowingAlle(set, summary);
            window->expectQuiet();
        })) {
        return;
    }
    const Form& form = window->form;
    for (auto _ : state) {
        state.PauseTiming();
        clickAlle(form);
        state.ResumeTiming();
        form.view.repaint();
    }
}

// The baseline of (c): wc -l over the same bytes, here so that it interleaves with the click.
void WcLines(benchmark::State& state, const std::string& set) {
    bench::WcLines(state, gDataFolder, set);
}

// The cleaned lines of every log of set, in the order "Alle" shows them, joined by line breaks.
QString cleanedText(const std::string& set) {
    const std::string game = bench::gameFolder(gDataFolder, set);
    shoplog::ShopLog log;
    for (const std::string& path : discovery::collectShopLogs(common::prefsTreeOf(game))) {
        log.appendFile(path);
    }
    std::string_view bytes = log.bytes();
    if (!bytes.empty()) {
        bytes.remove_suffix(1);
    }
    return app::fromWin1252(bytes);
}

// The plain text box the window's memo would be: read-only, wrapped at its width, the memo's
// size and font.
std::unique_ptr<QPlainTextEdit> plainMemo() {
    auto edit = std::make_unique<QPlainTextEdit>();
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    font.setPointSize(8);
    edit->setFont(font);
    edit->setReadOnly(true);
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit->resize(415, 412);
    edit->show();
    QCoreApplication::processEvents();
    return edit;
}

// The baseline of (c): setPlainText of the same cleaned text, and its first paint.
void PlainTextEdit(benchmark::State& state, const std::string& set) {
    std::map<std::string, std::int64_t> summary;
    // The text is made once per set; making it is no part of the baseline.
    static std::map<std::string, QString> texts;
    std::unique_ptr<QPlainTextEdit> edit;
    if (!bench::verified(state, [&] {
            summary = bench::readSummary(bench::gameFolder(gDataFolder, set));
            if (!texts.contains(set)) {
                texts[set] = cleanedText(set);
            }
            bench::expectEqual(texts[set].count(u'\n') + 1, summary.at("lines"),
                               "the number of lines of the text");
            edit = plainMemo();
        })) {
        return;
    }
    const QString& text = texts[set];
    bool checked = false;
    for (auto _ : state) {
        edit->setPlainText(text);
        edit->repaint();
        // The box starts empty each time, so emptying it is not counted against it.
        state.PauseTiming();
        if (!checked) {
            checked = true;
            if (edit->blockCount() != summary.at("lines")) {
                state.ResumeTiming();
                state.SkipWithError("the box does not show every line");
                break;
            }
        }
        edit->clear();
        QCoreApplication::processEvents();
        bench::returnFreedMemory();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * summary.at("log_bytes"));
    state.counters["log_bytes"] = static_cast<double>(summary.at("log_bytes"));
}

// (d) A change of the org-tax box while "Alle" of set is shown, until the figures are painted.
void OrgTax(benchmark::State& state, const std::string& set) {
    std::map<std::string, std::int64_t> summary;
    std::unique_ptr<Window> window;
    if (!bench::verified(state, [&] {
            window = windowShowingAlle(set, summary);
            window->form.view.repaint();
            window->form.orgTax.setValue(50);
            bench::expectEqual(digitsOf(window->form.orgShare.text()),
                               (summary.at("total") * 50 + 50) / 100, "the org share at 50 %");
            window->expectQuiet();
        })) {
        return;
    }
    const Form& form = window->form;
    int value = 10;
    for (auto _ : state) {
        value = value == 10 ? 20 : 10;
        form.orgTax.setValue(value);
        QCoreApplication::processEvents();
    }
    state.counters["lines"] = static_cast<double>(summary.at("lines"));
}

// The text the filter benchmarks type, made once, outside the timed loops.
const QString kFilterText = QString::fromLatin1(bench::kFilterText);

// (f) The filter typed on the "Alle" view of set, until the view is filled, the figures are set
// and the view is painted. Emptying it again happens while the timer is paused.
void FilterAlle(benchmark::State& state, const std::string& set) {
    std::map<std::string, std::int64_t> summary;
    std::unique_ptr<Window> window;
    if (!bench::verified(state, [&] {
            window = windowShowingAlle(set, summary);
            window->form.filter.setText(kFilterText);
            const std::size_t shown = window->form.view.lineCount();
            if (shown == 0 || static_cast<std::int64_t>(shown) >= summary.at("lines")) {
                throw std::runtime_error("the filter shows " + std::to_string(shown) + " lines");
            }
            bench::expectEqual(digitsOf(window->form.income.text()), window->form.follower.total(),
                               "the income shown");
            window->form.filter.clear();
            expectAlleShown(window->form, summary);
            window->expectQuiet();
        })) {
        return;
    }
    const Form& form = window->form;
    for (auto _ : state) {
        form.filter.setText(kFilterText);
        form.view.repaint();
        state.PauseTiming();
        form.filter.clear();
        state.ResumeTiming();
    }
    state.counters["lines"] = static_cast<double>(summary.at("lines"));
}

// A copy of set's game folder that a benchmark may write to, below the data folder.
std::string scratchCopy(const std::string& set) {
    const std::string from = bench::gameFolder(gDataFolder, set);
    const std::string to = gDataFolder + "/scratch/" + set + "/";
    std::filesystem::remove_all(to);
    std::filesystem::create_directories(to);
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
    return to;
}

// 1,000 sale lines as the game writes them, and their total.
struct Appended {
    std::string bytes;
    std::int64_t total = 0;
    static constexpr std::size_t kLines = 1000;
};

Appended thousandSales() {
    Appended appended;
    for (std::size_t i = 0; i < Appended::kLines; ++i) {
        const std::int64_t price = 1000 + static_cast<std::int64_t>(i) * 7919 % 900000;
        appended.bytes += "<div indent=wrapped>" + std::to_string(price) +
                          " credits: Nano Crystal (Ql 150) bought by M\xFCller</div>\r\n";
        appended.total += price;
    }
    return appended;
}

void appendTo(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::app);
    file << bytes;
    if (!file.flush()) {
        throw std::runtime_error("cannot append to " + path);
    }
}

// (g) The live log: 1,000 lines appended to the log in the middle of "Alle"'s order, on a copy of
// set's game folder, until the view and the figures show them and the view is painted. The
// append itself is the game's and happens while the timer is paused; so does, every 50 rounds,
// putting the log back to its size.
void LiveAppend(benchmark::State& state, const std::string& set) {
    std::map<std::string, std::int64_t> summary;
    std::unique_ptr<Window> window;
    std::string log;
    std::uintmax_t size = 0;
    const Appended appended = thousandSales();
    if (!bench::verified(state, [&] {
            const std::string game = scratchCopy(set);
            window = windowShowingAlle(set, summary, game, set + "-live");
            const std::vector<std::string> paths =
                discovery::collectShopLogs(common::prefsTreeOf(game));
            log = paths.at(paths.size() / 2);
            size = std::filesystem::file_size(log);
            appendTo(log, appended.bytes);
            window->form.follower.refresh();
            bench::expectEqual(static_cast<std::int64_t>(window->form.view.lineCount()),
                               summary.at("lines") + static_cast<std::int64_t>(Appended::kLines),
                               "the lines after the append");
            bench::expectEqual(digitsOf(window->form.income.text()),
                               summary.at("total") + appended.total, "the income after it");
            std::filesystem::resize_file(log, size);
            window->form.follower.refresh();
            expectAlleShown(window->form, summary);
            window->expectQuiet();
        })) {
        return;
    }
    const Form& form = window->form;
    int rounds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (++rounds % 50 == 0) {
            std::filesystem::resize_file(log, size);
            form.follower.refresh();
        }
        appendTo(log, appended.bytes);
        state.ResumeTiming();
        form.follower.refresh();
        form.view.repaint();
    }
    state.counters["lines"] = static_cast<double>(summary.at("lines"));
}

// (h) The overview opened while the main window shows one character: every log is read, the
// rows are summed, the window is shown and painted. Closing it, which gives its logs back, and
// handing the freed memory to the system happen while the timer is paused: each round is an
// opening as after start, into fresh memory, as the first click on "Alle" is.
void OverviewOpen(benchmark::State& state, const std::string& set) {
    std::map<std::string, std::int64_t> summary;
    std::unique_ptr<Window> window;
    // The overview's model, as its table shows it.
    const auto model = [](const Form& form) -> const QAbstractItemModel& {
        return *control<QTableView>(form.window, "overviewTable").model();
    };
    const auto alleIncome = [&model](const Form& form) {
        const QAbstractItemModel& rows = model(form);
        return digitsOf(
            rows.data(rows.index(rows.rowCount() - 1, app::OverviewModel::Income)).toString());
    };
    if (!bench::verified(state, [&] {
            summary = bench::readSummary(bench::gameFolder(gDataFolder, set));
            window = windowOver(set);
            window->form.list.setCurrentRow(0);
            window->form.overviewAction.trigger();
            bench::expectEqual(model(window->form).rowCount(), window->form.list.count(),
                               "the overview's rows");
            bench::expectEqual(alleIncome(window->form), summary.at("total"),
                               "the overview's income of all");
            window->form.overview()->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            window->expectQuiet();
        })) {
        return;
    }
    const Form& form = window->form;
    for (auto _ : state) {
        state.PauseTiming();
        bench::returnFreedMemory();
        state.ResumeTiming();
        form.overviewAction.trigger();
        form.overview()->repaint();
        state.PauseTiming();
        form.overview()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * summary.at("log_bytes"));
}

// The characters start-up finds for the game folder, in list order: those of the tree in use.
common::CharacterList charactersOf(const std::string& game) {
    const common::PrefsTree tree =
        discovery::choosePrefsTree(game, common::currentUserFolders()).tree;
    common::CharacterList list;
    discovery::mergeNewCharacters(list, discovery::scanStorableCharacters(tree));
    return list;
}

// The game folder of set: as its paths.txt names it (in today's layouts, below the Wine prefix
// or Steam library the set is), or the set's folder where it has none.
std::string gameFolderOf(const std::string& set) {
    const std::string folder = bench::gameFolder(gDataFolder, set);
    std::ifstream paths(folder + "paths.txt");
    const std::string key = "game_folder=";
    for (std::string line; std::getline(paths, line);) {
        if (line.starts_with(key)) {
            return folder + line.substr(key.size());
        }
    }
    return folder;
}

// (e) Start-up until the window is shown, with `stored` characters in the settings (those the
// tree in use holds) or none; the game folder is the same.
void Startup(benchmark::State& state, const std::string& set, bool stored) {
    const std::string game = gameFolderOf(set);
    std::map<std::string, std::int64_t> summary;
    common::CharacterList characters;
    const std::string name = set + (stored ? "-stored" : "-none");
    std::string settings;
    if (!bench::verified(state, [&] {
            summary = bench::readSummary(bench::gameFolder(gDataFolder, set));
            const common::CharacterList found = charactersOf(game);
            if (stored) {
                characters = found;
            }
            settings = writeSettings(name, game, characters);
            Window window(settings);
            window.expectQuiet();
            // The list shows every character once and "Alle".
            bench::expectEqual(window.form.list.count(), summary.at("characters") + 1,
                               "the number of list entries");
        })) {
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // The settings as the previous run left them; this run does not close, so never saves.
        writeSettings(name, game, characters);
        state.ResumeTiming();
        auto window = std::make_unique<Window>(settings);
        state.PauseTiming();
        window.reset();
        bench::returnFreedMemory();
        state.ResumeTiming();
    }
    state.counters["stored"] = static_cast<double>(characters.size());
}

// An event posted to the window's thread with the moment it was posted.
class ProbeEvent : public QEvent {
  public:
    static const QEvent::Type kType;
    explicit ProbeEvent(std::chrono::steady_clock::time_point posted)
        : QEvent(kType), posted(posted) {}
    const std::chrono::steady_clock::time_point posted;
};

const QEvent::Type ProbeEvent::kType = static_cast<QEvent::Type>(QEvent::registerEventType());

// On the window's thread: how long each probe waited before the thread took it, in ms.
class StallProbe : public QObject {
  public:
    bool measuring = false;
    std::vector<double> waits;

    bool event(QEvent* event) override {
        if (event->type() != ProbeEvent::kType) {
            return QObject::event(event);
        }
        if (measuring) {
            const auto posted = static_cast<const ProbeEvent*>(event)->posted;
            waits.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - posted)
                    .count());
        }
        return true;
    }
};

// Runs body on a thread of its own every period until stopped, keeping to the period.
class Ticker {
  public:
    template <typename Body>
    Ticker(std::chrono::milliseconds period, Body body)
        : thread_([this, period, body] {
              auto next = std::chrono::steady_clock::now();
              while (!stop_) {
                  next += period;
                  std::this_thread::sleep_until(next);
                  body();
              }
          }) {}
    ~Ticker() {
        stop_ = true;
        thread_.join();
    }
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

  private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The value at share (0 to 1) of the sorted values.
double percentile(const std::vector<double>& sorted, double share) {
    return sorted.empty() ? 0
                          : sorted[std::min(sorted.size() - 1,
                                            static_cast<std::size_t>(share * sorted.size()))];
}

// (j) The event loop's stall with 3,000 characters while one log receives 500 sales a second,
// with the overview open, and without it as the baseline; the main window shows that log's
// character. One thread appends five sales every 10 ms, as the game writes them; another posts a
// probe event to the window's thread every millisecond. A probe's wait until the window's thread
// takes it is how long input arriving at that moment waits: the counters are the median and the
// 99th percentile of those waits (ms), over three seconds per iteration. The slow look runs as in
// real use, with the walks of Prefs for logs that came or went that it brings every few seconds.
// After the run the overview must show every sale.
// Counts the notices and the sales they tell, as the desktop would show them.
class CountedNotifications : public app::DesktopNotifications {
  public:
    bool available() override { return true; }
    QString whyNot() const override { return {}; }
    void tell(const Notice& notice) override {
        ++notices;
        // A notice of one sale names no count in its title.
        const QString count = notice.title.section(u' ', 0, 0);
        bool number = false;
        const int sales = count.toInt(&number);
        told += number && notice.row == -1 ? sales : 1;
    }

    std::int64_t notices = 0;
    std::int64_t told = 0;
};

// With notify, the main window's view alone, and every log of the tree followed for the
// notifications, as "Verkäufe melden" does (the desktop's side counted, not sent).
void LiveStall(benchmark::State& state, const std::string& set, bool overview, bool notify) {
    std::unique_ptr<Window> window;
    CountedNotifications desktop;
    std::unique_ptr<app::SaleNotifier> notifier;
    std::string log;
    const std::string sales = [] {
        std::string lines;
        for (int i = 0; i < 5; ++i) {
            lines +=
                "<div indent=wrapped>1234 credits: Nano Crystal (Ql 150) bought by "
                "M\xFCller</div>\r\n";
        }
        return lines;
    }();
    std::int64_t lines = 0;
    const auto overviewSales = [&window] {
        const QAbstractItemModel& rows =
            *control<QTableView>(window->form.window, "overviewTable").model();
        return digitsOf(
            rows.data(rows.index(rows.rowCount() - 1, app::OverviewModel::Sales)).toString());
    };
    if (!bench::verified(state, [&] {
            const std::string game = scratchCopy(set);
            const common::CharacterList characters = charactersOf(game);
            window = std::make_unique<Window>(writeSettings(set + "-stall", game, characters));
            window->expectQuiet();
            log = common::characterLogPath(common::prefsTreeOf(game), characters.front());
            window->form.list.setCurrentRow(0);
            window->form.overviewAction.trigger();
            QCoreApplication::processEvents();
            lines = bench::readSummary(bench::gameFolder(gDataFolder, set)).at("lines");
            bench::expectEqual(overviewSales(), lines, "the overview's sales");
            if (!overview) {
                window->form.overview()->close();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            if (notify) {
                notifier = std::make_unique<app::SaleNotifier>(window->form.follower, desktop);
                app::ListedCharacters list{common::prefsTreeOf(game), characters, {}};
                for (const common::Character& character : characters) {
                    list.entries << app::fromWin1252(character.characterFolder);
                }
                notifier->showList(list);
                notifier->setOn(true);
                bench::expectEqual(
                    static_cast<std::int64_t>(window->form.follower.notifierLogs().size()),
                    static_cast<std::int64_t>(characters.size()), "the logs notified of");
            }
            window->expectQuiet();
        })) {
        return;
    }
    StallProbe probe;
    std::atomic<std::int64_t> appended{0};
    {
        const Ticker writer(std::chrono::milliseconds(10), [&] {
            appendTo(log, sales);
            appended += 5;
        });
        const Ticker prober(std::chrono::milliseconds(1), [&probe] {
            QCoreApplication::postEvent(&probe, new ProbeEvent(std::chrono::steady_clock::now()));
        });
        probe.measuring = true;
        for (auto _ : state) {
            QEventLoop loop;
            QTimer::singleShot(kStallIterationMs, &loop, &QEventLoop::quit);
            loop.exec();
        }
        probe.measuring = false;
    }
    QCoreApplication::sendPostedEvents(&probe);
    if (overview) {
        window->form.follower.refresh();
        if (overviewSales() != lines + appended) {
            state.SkipWithError("the overview does not show every sale appended");
            return;
        }
    }
    if (notify) {
        if (desktop.told == 0) {
            state.SkipWithError("no sale was notified");
            return;
        }
        state.counters["notices"] = static_cast<double>(desktop.notices);
        state.counters["sales_notified"] = static_cast<double>(desktop.told);
        state.counters["sales_appended"] = static_cast<double>(appended);
    }
    std::sort(probe.waits.begin(), probe.waits.end());
    state.counters["median_ms"] = percentile(probe.waits, 0.5);
    state.counters["p99_ms"] = percentile(probe.waits, 0.99);
    state.counters["probes"] = static_cast<double>(probe.waits.size());
}

// One case of the memory measurement; prints its line and returns the exit status.
int measureMemory(const std::string& which, std::size_t threads) {
    const std::string set = bench::kAlleSets[0];
    const std::map<std::string, std::int64_t> summary =
        bench::readSummary(bench::gameFolder(gDataFolder, set));
    std::unique_ptr<Window> window;
    std::unique_ptr<QPlainTextEdit> edit;
    QString text;
    if (which == "idle" || which == "alle") {
        window = windowOver(set);
        window->form.follower.setReaderThreads(threads);
    } else if (which == "plain") {
        edit = plainMemo();
        text = cleanedText(set);
    } else {
        std::fprintf(stderr, "unknown memory case: %s\n", which.c_str());
        return 2;
    }
    const bench::Memory before = bench::memoryNow();
    // The peak of what follows alone, not of preparing the text.
    const bool reset = bench::resetPeak();
    if (which == "alle") {
        clickAlle(window->form);
        window->form.view.repaint();
        QCoreApplication::processEvents();
        expectAlleShown(window->form, summary);
    } else if (which == "plain") {
        edit->setPlainText(text);
        edit->repaint();
        QCoreApplication::processEvents();
    }
    const bench::Memory after = bench::memoryNow();
    std::printf(
        "case=%s threads=%zu before_kb=%lld peak_kb=%lld resident_kb=%lld reset=%d "
        "log_bytes=%lld qt=%s\n",
        which.c_str(), threads, static_cast<long long>(before.residentKb),
        static_cast<long long>(after.peakKb), static_cast<long long>(after.residentKb),
        reset ? 1 : 0, static_cast<long long>(summary.at("log_bytes")), qVersion());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::optional<std::string> data = bench::takeOption(argc, argv, "data");
    const std::optional<std::string> memory = bench::takeOption(argc, argv, "memory");
    const std::optional<std::string> threads = bench::takeOption(argc, argv, "threads");
    if (!data) {
        std::fprintf(stderr, "usage: %s --data=FOLDER [--memory=CASE] [benchmark flags]\n",
                     argv[0]);
        return 2;
    }
    gDataFolder = *data;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    if (memory) {
        try {
            return measureMemory(*memory, threads ? std::stoul(*threads) : 0);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s\n", error.what());
            return 1;
        }
    }

    for (const char* set : bench::kAlleSets) {
        bench::addTimed("ClickAlle", ClickAlleReused, set);
        bench::addTimed("ClickAlleFilled", ClickAlleFilled, set);
        bench::addTimed("ClickAlleFilledOneThread", ClickAlleFilledOneThread, set);
        bench::addTimed("FirstPaint", FirstPaint, set);
        bench::addTimed("PlainTextEdit", PlainTextEdit, set);
        bench::addTimed("WcLines", WcLines, set);
    }
    // The first click is timed at the full size, with a thread per core.
    bench::addTimed("ClickAlleFresh", ClickAlleFresh, bench::kAlleSets[0]);
    bench::addTimed("ClickAlleBack", ClickAlleBack, bench::kAlleSets[0]);
    for (const char* set : bench::kAlleSets) {
        for (const Memory memory : {Memory::Fresh, Memory::Reused}) {
            for (const std::size_t threads : bench::kReaderThreads) {
                addClickAlleThreads(set, memory, threads);
            }
        }
    }
    bench::addTimed("OrgTax", OrgTax, bench::kAlleSets[0]);
    bench::addTimed("OrgTax", OrgTax, bench::kSmallAlleSet);
    bench::addTimed("FilterAlle", FilterAlle, bench::kAlleSets[0]);
    bench::addTimed("LiveAppend", LiveAppend, bench::kAlleSets[0]);
    bench::addTimed("LiveAppend", LiveAppend, bench::kSmallAlleSet);
    bench::addTimed("OverviewOpen", OverviewOpen, bench::kAlleSets[0]);
    struct StallCase {
        bool overview;
        bool notify;
        const char* name;
    };
    for (const StallCase stall :
         {StallCase{true, false, "/overview"}, StallCase{false, false, "/main"},
          StallCase{false, true, "/notify"}}) {
        // Thirty seconds of the event loop each, whatever the repetitions asked for.
        benchmark::RegisterBenchmark((std::string("LiveStall/") + kStallSet + stall.name).c_str(),
                                     [stall](benchmark::State& state, const std::string& set) {
                                         LiveStall(state, set, stall.overview, stall.notify);
                                     },
                                     std::string(kStallSet))
            ->Iterations(10)
            ->Repetitions(1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    const auto addStartup = [](const std::string& set, bool stored) {
        benchmark::RegisterBenchmark(
            ("Startup/" + set + (stored ? "/stored" : "/none")).c_str(),
            [stored](benchmark::State& state, const std::string& s) { Startup(state, s, stored); },
            set)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    };
    for (const bool stored : {true, false}) {
        addStartup(bench::kPrefsSets[0], stored);
    }
    for (const char* set : kTreeSets) {
        addStartup(set, true);
    }
    return bench::runRegistered(argc, argv);
}
