// Runs this test program again as a child process, to check behaviour that
// ends the process (the missing-implementation stop, the exit report).
//
// A test program that uses it has its own main, which calls
// ChildProcess::main(argc, argv, scenarios): with "--child <name>" on the
// command line the named scenario runs instead of the tests. Works the same
// natively and under Wine, where death tests are not available.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace ql_test {

struct ChildResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

using Scenarios = std::map<std::string, std::function<int()>>;

class ChildProcess {
public:
    static int main(int argc, char** argv, const Scenarios& scenarios) {
        self() = argv[0];
        if (argc == 3 && std::string(argv[1]) == "--child") {
            auto it = scenarios.find(argv[2]);
            return it == scenarios.end() ? 99 : it->second();
        }
        testing::InitGoogleTest(&argc, argv);
        return RUN_ALL_TESTS();
    }

    static ChildResult run(const std::string& scenario) {
        static int counter = 0;
        std::string base = "child-" + scenario + "-" + std::to_string(pid()) + "-" + std::to_string(counter++);
        std::string outFile = base + ".out", errFile = base + ".err";
        std::string cmd =
            "\"" + self() + "\" --child " + scenario + " <" + nullDevice() + " >" + outFile + " 2>" + errFile;
        ChildResult r;
        // system() answers -1 when it could not start the shell at all (a
        // fork or process creation refused for the moment on a machine full
        // of test processes), with errno set, or under Wine now and then with
        // nothing written at all; that says nothing of the child, so it is
        // tried again. A child that ran, wrote and ended with -1 is reported
        // as it is.
        int started = -1;
        int spawnError = 0;
        bool wrote = false;
        for (int attempt = 0; attempt < kSpawnAttempts; ++attempt) {
            std::fflush(nullptr);
            errno = 0;
            started = std::system(cmd.c_str());
            spawnError = errno;
            wrote = !slurp(outFile).empty() || !slurp(errFile).empty();
            if (started != -1 || (spawnError == 0 && wrote)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        r.exitCode = decode(started);
        r.out = slurp(outFile);
        r.err = slurp(errFile);
        if (started == -1 && !wrote) {
            r.err += "[no child ran: system() answered -1 in each of " + std::to_string(kSpawnAttempts) +
                     " tries, the last with errno " + std::to_string(spawnError) + " (" + std::strerror(spawnError) +
                     ")]\n";
        }
        std::remove(outFile.c_str());
        std::remove(errFile.c_str());
        return r;
    }

private:
    static constexpr int kSpawnAttempts = 10;

    static std::string& self() {
        static std::string s;
        return s;
    }
    static std::string slurp(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
#ifdef _WIN32
    static const char* nullDevice() { return "NUL"; }
    static int decode(int status) { return status; }
    static long pid() { return static_cast<long>(_getpid()); }
#else
    static const char* nullDevice() { return "/dev/null"; }
    static int decode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
    static long pid() { return static_cast<long>(getpid()); }
#endif
};

}  // namespace ql_test
