#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

// Stops the run with a crash that libFuzzer records, naming the property that failed.
#define FUZZ_CHECK(condition)                                                                     \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                         \
        }                                                                                         \
    } while (false)

// A shop log in a folder of its own, so that resolving its name lists nothing else; prefix names
// the folder, so that each target's runs keep to their own.
struct LogFile {
    std::string folder;
    std::string path;

    explicit LogFile(const char* prefix) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
        folder = pattern;
        path = folder + "/Playershoplog.html";
    }

    ~LogFile() {
        std::remove(path.c_str());
        ::rmdir(folder.c_str());
    }

    // Writes bytes with fopen's mode: "wb" replaces the log, "ab" appends to it.
    void write(std::string_view bytes, const char* mode = "wb") const {
        std::FILE* file = std::fopen(path.c_str(), mode);
        FUZZ_CHECK(file != nullptr);
        FUZZ_CHECK(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
        FUZZ_CHECK(std::fclose(file) == 0);
    }
};
