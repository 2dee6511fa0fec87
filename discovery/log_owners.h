#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/character.h"

namespace quorvane::discovery {

// For each log path, the position in characters of the listed character whose folder (the tree's
// folder + account + character) holds the log most closely: of the character folders the log's
// path begins with, ignoring ASCII case, the longest; the first entry among entries of the same
// folder. nullopt when no listed character's folder holds it. Throws nothing but
// std::bad_alloc.
std::vector<std::optional<std::size_t>> logOwners(const common::PrefsTree& tree,
                                                  const common::CharacterList& characters,
                                                  const std::vector<std::string>& logPaths);

}  // namespace quorvane::discovery
