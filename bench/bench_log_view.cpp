// The log view over one long line without a space, on the offscreen platform: the line shown
// (the lines given and the first paint), from the top and from the end, and a live append to
// the line while the view follows its end. Each is timed at 64 KiB, 256 KiB, 1 MiB and 4 MiB;
// the view lays out what is on screen, so the figures should not grow with the line.
//
//   quorvane_bench_log_view [Google Benchmark flags]

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/log_view.h"
#include "bench/bench_support.h"
#include "shoplog/log_sequence.h"
#include "shoplog/shop_log.h"

namespace app = quorvane::app;
namespace bench = quorvane::bench;
namespace shoplog = quorvane::shoplog;

namespace {

// The line lengths timed, in KiB.
constexpr int kLineKiB[] = {64, 256, 1024, 4096};
// What a live look adds to the line, and how many looks grow it before it is put back.
constexpr std::size_t kAppendBytes = 100;
constexpr int kAppendsPerReset = 50;
// Short lines above the long one, as a log holds them.
constexpr int kShortLines = 20;

// A shown view the size of the main window's, in a fixed font, over a log of short lines and
// then one line of 'x'.
struct LongLineView {
    explicit LongLineView(std::size_t lineBytes) {
        view.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
        view.resize(800, 600);
        view.show();
        for (int i = 0; i < kShortLines; ++i) {
            log->appendNotice("100 credits: Nano Crystal " + std::to_string(i));
        }
        beforeLong = log->mark();
        setLongLine(lineBytes);
    }

    // Makes the last line lineBytes of 'x'.
    void setLongLine(std::size_t lineBytes) {
        log->rollBack(beforeLong);
        log->appendNotice(std::string(lineBytes, 'x'));
        sequence->recount();
    }

    // Makes the last line lineBytes long, as the live log replaces a line still being written,
    // and tells the view.
    void replaceLongLine(std::size_t lineBytes) {
        const std::size_t oldBytes = sequence->line(kShortLines).size();
        setLongLine(lineBytes);
        view.linesChanged({.firstLine = kShortLines,
                           .removedLines = 1,
                           .insertedLines = 1,
                           .firstByte = sequence->lineStart(kShortLines),
                           .removedBytes = oldBytes + 1,
                           .insertedBytes = lineBytes + 1});
    }

    // Throws when the view does not show the long line of lineBytes, at its end when atEnd.
    void expectShown(std::size_t lineBytes, bool atEnd) const {
        bench::expectEqual(static_cast<std::int64_t>(view.lineCount()), kShortLines + 1,
                           "the lines shown");
        bench::expectEqual(static_cast<std::int64_t>(view.lines()->line(kShortLines).size()),
                           static_cast<std::int64_t>(lineBytes), "the long line's bytes");
        bench::expectEqual(view.showsEnd() ? 1 : 0, atEnd ? 1 : 0, "whether it shows the end");
    }

    app::LogView view;
    std::shared_ptr<shoplog::ShopLog> log = std::make_shared<shoplog::ShopLog>();
    std::shared_ptr<shoplog::LogSequence> sequence =
        std::make_shared<shoplog::LogSequence>(std::vector<shoplog::LogSequence::Part>{log});
    shoplog::ShopLog::Mark beforeLong;
};

// The lines given to the view, from start, and its first paint.
void ShowLongLine(benchmark::State& state, std::size_t lineBytes, app::LogView::Start start) {
    std::unique_ptr<LongLineView> shown;
    const bool atEnd = start == app::LogView::Start::End;
    if (!bench::verified(state, [&] {
            shown = std::make_unique<LongLineView>(lineBytes);
            shown->view.setLines(shown->sequence, start);
            shown->view.repaint();
            shown->expectShown(lineBytes, atEnd);
        })) {
        return;
    }
    for (auto _ : state) {
        shown->view.setLines(shown->sequence, start);
        shown->view.repaint();
    }
}

// A live look that finds the long line grown by kAppendBytes, while the view follows the end:
// the view told, and painted. Growing the log is the game's and happens while the timer is
// paused; so does, every kAppendsPerReset looks, putting the line back to its length.
void AppendToLongLine(benchmark::State& state, std::size_t lineBytes) {
    std::unique_ptr<LongLineView> shown;
    if (!bench::verified(state, [&] {
            shown = std::make_unique<LongLineView>(lineBytes);
            shown->view.setLines(shown->sequence, app::LogView::Start::End);
            shown->view.repaint();
            shown->replaceLongLine(lineBytes + kAppendBytes);
            shown->view.repaint();
            shown->expectShown(lineBytes + kAppendBytes, true);
            shown->replaceLongLine(lineBytes);
            shown->view.repaint();
        })) {
        return;
    }
    int looks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (looks == kAppendsPerReset) {
            shown->replaceLongLine(lineBytes);
            shown->view.repaint();
            looks = 0;
        }
        const std::size_t grown = lineBytes + kAppendBytes * static_cast<std::size_t>(++looks);
        const std::size_t oldBytes = shown->sequence->line(kShortLines).size();
        shown->setLongLine(grown);
        state.ResumeTiming();
        shown->view.linesChanged({.firstLine = kShortLines,
                                  .removedLines = 1,
                                  .insertedLines = 1,
                                  .firstByte = shown->sequence->lineStart(kShortLines),
                                  .removedBytes = oldBytes + 1,
                                  .insertedBytes = grown + 1});
        shown->view.repaint();
    }
    if (!shown->view.showsEnd()) {
        state.SkipWithError("the view stopped following the end");
    }
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));

    for (const int kib : kLineKiB) {
        const std::size_t bytes = static_cast<std::size_t>(kib) * 1024;
        const std::string size = std::to_string(kib) + "KiB";
        for (const auto start : {app::LogView::Start::Top, app::LogView::Start::End}) {
            const std::string from = start == app::LogView::Start::Top ? "/top" : "/end";
            benchmark::RegisterBenchmark(("ShowLongLine/" + size + from).c_str(), ShowLongLine,
                                         bytes, start)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark(("AppendToLongLine/" + size).c_str(), AppendToLongLine, bytes)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    return bench::runRegistered(argc, argv);
}
