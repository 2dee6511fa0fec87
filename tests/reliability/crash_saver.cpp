// Saves the two states of two_states.h in turn into the settings file of the folder given, until
// it is killed. Writes one byte to its standard output once the first save is done, so the test
// knows the loop is running.
#include <unistd.h>

#include <cstdio>
#include <exception>

#include "tests/reliability/two_states.h"

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SETTINGS_FOLDER\n", argv[0]);
        return 2;
    }
    quorvane::settings::Settings settings(argv[1]);
    const auto states = quorvane::testing::twoStates();
    for (unsigned long i = 0;; ++i) {
        try {
            settings.saveAll(states[i % 2]);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s\n", error.what());
            return 1;
        }
        if (i == 0 && ::write(STDOUT_FILENO, "s", 1) != 1) {
            return 1;
        }
    }
}
