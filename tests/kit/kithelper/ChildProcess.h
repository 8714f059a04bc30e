// Runs this test program again as a child process, to check behaviour that
// ends the process (the missing-implementation stop, the exit report).
//
// A test program that uses it has its own main, which calls
// ChildProcess::main(argc, argv, scenarios): with "--child <name>" on the
// command line the named scenario runs instead of the tests. Works the same
// natively and under Wine, where death tests are not available.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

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
        std::fflush(nullptr);
        ChildResult r;
        r.exitCode = decode(std::system(cmd.c_str()));
        r.out = slurp(outFile);
        r.err = slurp(errFile);
        std::remove(outFile.c_str());
        std::remove(errFile.c_str());
        return r;
    }

private:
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
