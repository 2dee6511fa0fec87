#pragma once

#ifdef _WIN32

#include <windows.h>

#include <cstdint>

namespace quorvane::common {

// A Windows file time (100 ns since 1601) in FileStamp::modified's units (ns since 1970), so
// that times read through different calls compare.
inline std::int64_t nanosecondsSince1970(const FILETIME& time) {
    constexpr std::int64_t kFrom1601To1970 = 116444736000000000;
    const auto ticks = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    return (ticks - kFrom1601To1970) * 100;
}

}  // namespace quorvane::common

#endif  // _WIN32
