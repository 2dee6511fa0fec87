#pragma once

#include <string>
#include <vector>

#include "shoplog/shop_log.h"

namespace quorvane::testing {

// Appends the files to log in order, as ShopLog::appendFile reads each; when one fails, the log
// goes back to where it stood before the first, and the error is rethrown. As "Alle" once read
// its logs; the window now follows each log apart.
inline void appendFiles(shoplog::ShopLog& log, const std::vector<std::string>& paths) {
    const shoplog::ShopLog::Mark before = log.mark();
    try {
        for (const std::string& path : paths) {
            log.appendFile(path);
        }
    } catch (...) {
        log.rollBack(before);
        throw;
    }
}

}  // namespace quorvane::testing
