#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <cstddef>
#include <ostream>

#include "app/log_view.h"

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '{';
    for (const QString& text : texts) {
        PrintTo(text, out);
        *out << ' ';
    }
    *out << '}';
}

namespace quorvane::testing {

// Long enough for any notification or slow look to arrive; the tests never wait for it to pass.
constexpr int kDeadlineMs = 5000;

// The lines the view shows, one per log line.
inline QStringList shownLines(const app::LogView& view) {
    QStringList lines;
    for (std::size_t i = 0; i < view.lineCount(); ++i) {
        lines << view.lineText(i);
    }
    return lines;
}

}  // namespace quorvane::testing
