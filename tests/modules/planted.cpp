// A module that is not the build's own, as another user might plant one: its constructor leaves
// a file where KALVO_PLANTED_MARKER names, so that a test sees whether any of its code ran.
#include <cstdio>
#include <cstdlib>

__attribute__((constructor)) static void plantedModuleRuns() {
    if (const char* marker = std::getenv("KALVO_PLANTED_MARKER"))
        if (FILE* file = std::fopen(marker, "w")) std::fclose(file);
}
