#pragma once

#include <string>

#include "common/integer.h"
#include "shoplog/shop_log.h"

// What the shop-log fuzz targets compare logs by. Needs quorvane_shoplog.

// The total, or the message of the conversion error that it throws.
inline std::string totalText(const quorvane::shoplog::ShopLog& log) {
    try {
        return std::to_string(log.total());
    } catch (const quorvane::common::ConversionError& error) {
        return error.what();
    }
}
