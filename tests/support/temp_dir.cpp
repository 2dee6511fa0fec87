#include "tests/support/temp_dir.h"

#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

namespace quorvane::testing {

TempDir::TempDir() {
    std::random_device device;
    std::mt19937_64 random(device());
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto candidate = base / ("quorvane-test-" + std::to_string(random()));
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error)) {
            path_ = candidate;
            return;
        }
    }
}

TempDir::~TempDir() {
    std::error_code error;
    // Tests may leave folders without permissions behind; give them back so removal succeeds.
    for (auto it = std::filesystem::recursive_directory_iterator(
             path_, std::filesystem::directory_options::skip_permission_denied, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, error);
    }
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(path_, error);
}

std::string TempDir::folder() const {
    std::string text = path_.string();
    text += static_cast<char>(std::filesystem::path::preferred_separator);
    return text;
}

std::filesystem::path TempDir::writeFile(std::string_view relative, std::string_view bytes) const {
    const auto file = path_ / std::filesystem::path(relative);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
}

std::filesystem::path TempDir::makeFolder(std::string_view relative) const {
    const auto folder = path_ / std::filesystem::path(relative);
    std::filesystem::create_directories(folder);
    return folder;
}

std::string readFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace quorvane::testing
