#pragma once

#include <array>

#include "settings/settings.h"

namespace quorvane::testing {

// The two settings a killed saver alternates between. They differ in every part, so a file
// that mixed them would not read back as either.
inline std::array<settings::SaveState, 2> twoStates() {
    settings::SaveState first;
    first.characters = common::CharacterList{
        {.displayName = "Al", .characterFolder = "Alpha", .accountFolder = "Acc"},
        {.displayName = "", .characterFolder = "Beta", .accountFolder = "Acc"},
    };
    first.orgTax = 10;
    first.gameDir = "/games/ao-one/";

    settings::SaveState second;
    second.characters = common::CharacterList{
        {.displayName = "Gam, ma", .characterFolder = "Gamma", .accountFolder = "Other"},
        {.displayName = "Dee", .characterFolder = "Delta", .accountFolder = "Other"},
        {.displayName = "Neu", .characterFolder = "Alpha", .accountFolder = "Acc"},
        {.displayName = "", .characterFolder = "Epsilon", .accountFolder = "Acc"},
    };
    second.orgTax = 25;
    second.gameDir = "/games/ao-two/";
    return {first, second};
}

}  // namespace quorvane::testing
