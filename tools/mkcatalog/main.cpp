// mkcatalog OUTPUT [PROGRAMS]
// mkcatalog --install
//
// Writes the sample catalog to OUTPUT, or with PROGRAMS a synthetic catalog of
// that many programs (for benchmarks). --install writes the sample catalog
// where the application looks for its catalog, unless one is already there
// (only an empty file nobody holds, a file that does not start as an SQLite
// database and a database without the catalog's tables are none).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "Catalog.h"
#include "ql/config/Config.h"

namespace {

std::filesystem::path fsPath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

int install() {
    const std::string folder = ql::config::Config::getDataFolder();
    std::error_code ec;
    std::filesystem::create_directories(fsPath(folder), ec);
    if (ec) {
        std::fprintf(stderr, "mkcatalog: %s: %s\n", folder.c_str(), ec.message().c_str());
        return 1;
    }
    const mkcatalog::Installed done = mkcatalog::installSample(folder + ql::config::Config::getProgramName());
    std::fprintf(done.status ? stderr : stdout, "%s%s\n", done.status ? "mkcatalog: " : "", done.message.c_str());
    return done.status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--install") == 0) return install();
    if (argc < 2 || argc > 3 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: mkcatalog OUTPUT [PROGRAMS]\n       mkcatalog --install\n");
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
