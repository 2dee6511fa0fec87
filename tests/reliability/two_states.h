#pragma once

#include <array>

#include "settings/settings.h"

namespace quorvane::testing {

// The two settings a killed saver alternates between. They differ in every part, so a file
// that mixed them would not read back as either.
inline std::array<settings::SaveState, 2> twoStates() {
    settings::SaveState first;
    first.characters = common::CharacterList{
        {.DisplayName = "Al", .CharFolder = "Alpha", .AccountFolder = "Acc"},
        {.DisplayName = "", .CharFolder = "Beta", .AccountFolder = "Acc"},
    };
    first.orgTax = 10;
    first.gameDir = "/games/ao-one/";

    settings::SaveState second;
    second.characters = common::CharacterList{
        {.DisplayName = "Gam, ma", .CharFolder = "Gamma", .AccountFolder = "Other"},
        {.DisplayName = "Dee", .CharFolder = "Delta", .AccountFolder = "Other"},
        {.DisplayName = "Neu", .CharFolder = "Alpha", .AccountFolder = "Acc"},
        {.DisplayName = "", .CharFolder = "Epsilon", .AccountFolder = "Acc"},
    };
    second.orgTax = 25;
    second.gameDir = "/games/ao-two/";
    return {first, second};
}

}  // namespace quorvane::testing
