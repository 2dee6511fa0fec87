#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "common/error.h"
#include "common/file_save.h"
#include "common/integer.h"

// The steps of saveFile that both platforms take alike.
namespace quorvane::common::save_steps {

// Names are random, so a second name is needed only beside a leftover of a killed save.
inline constexpr int kTemporaryNameAttempts = 16;

// The reasons a save is refused before anything is written, after "Unable to write to <path>."
// as the system's reasons stand there.
inline constexpr const char* kReadOnlyReason = "The file is read-only";
inline constexpr const char* kForeignLinkReason =
    "The path leads through a link of another user in a folder that everyone may write to";

inline std::mt19937_64 seededRandom() {
    std::random_device device;
    return std::mt19937_64((static_cast<std::uint64_t>(device()) << 32) ^ device());
}

// ".<16 hex digits>.tmp", the end of a temporary's name after the target's.
inline std::string temporarySuffix(std::mt19937_64& random) {
    return "." + hexText(random()) + ".tmp";
}

[[noreturn]] inline void fail(const std::string& path, const std::string& reason,
                              const SaveOptions& options) {
    if (!options.reasonInError) {
        throw WriteError(path);
    }
    throw WriteError(path, reason);
}

}  // namespace quorvane::common::save_steps
