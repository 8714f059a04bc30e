// mkcatalog OUTPUT [PROGRAMS]
//
// Writes the sample catalog to OUTPUT, or with PROGRAMS a synthetic catalog of
// that many programs (for benchmarks).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Catalog.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: mkcatalog OUTPUT [PROGRAMS]\n");
        return 2;
    }
    int programs = 0;
    if (argc == 3) {
        char* end = nullptr;
        long n = std::strtol(argv[2], &end, 10);
        if (*end || n <= 0 || n > 10000000) {
            std::fprintf(stderr, "mkcatalog: PROGRAMS must be a number from 1 to 10000000\n");
            return 2;
        }
        programs = static_cast<int>(n);
    }
    std::string error = mkcatalog::writeCatalog(argv[1], programs);
    if (!error.empty()) {
        std::fprintf(stderr, "mkcatalog: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
