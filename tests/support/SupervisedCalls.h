// Runs a long list of calls in a child process of the test program, so that
// a call that stops the program (a failed check, a crash) or hangs is named
// and the rest still run.
//
// The test program has its own main, which hands over to
// supervised::main(argc, argv): with "--calls NAME FIRST PROGRESS" on the
// command line it runs the steps of the run NAME from step FIRST in this
// process and writes its progress to the file PROGRESS; otherwise it runs the
// tests. The parent (supervise) starts such a child, and when it ends before
// its last step, takes the step it had begun as the one that stopped it,
// records that as a fault and starts a new child after it.
//
// In the child a watchdog thread watches the step in progress: one still
// running after kHangSeconds is reported by name and ends the child (exit
// code 124), so no call hangs the test. A step is slow when it used more
// than kSlowMilliseconds of its thread's processor time, or took more than
// kSlowWallMilliseconds: work that grows with a value (a loop to INT_MAX)
// shows in the processor time whatever the machine's load, and a wait in
// the wall time. A slow step is made once more (a busy machine can stall one
// call) and is a fault only when it is slow again.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace supervised {

constexpr int kHangSeconds = 10;
constexpr int kSlowMilliseconds = 1000;
constexpr int kSlowWallMilliseconds = 5000;
// A child that stops this many times in one run ends the run: something is
// broken for nearly every step, and restarting cannot show more.
constexpr int kMostRestarts = 300;

// One step: its name (what a fault names), and the step itself, which
// returns what went wrong in words (empty: nothing).
struct Step {
    std::string name;
    std::function<std::string()> run;
    // Steps of one group (one operation with its values) after one that
    // stopped the program are passed over: they would most likely stop it
    // the same way, and each restart costs a program start.
    std::string group = {};
};
using Steps = std::vector<Step>;

// The runs a program offers, by name; each makes its list of steps, the same
// in every process.
using Runs = std::map<std::string, std::function<Steps()>>;

inline Runs& runs() {
    static Runs r;
    return r;
}

// QL_CALLS_ONLY=TEXT runs only the steps whose name contains TEXT and prints
// every fault they find, pending ones included: for working on a few steps.
inline const char* only() { return std::getenv("QL_CALLS_ONLY"); }

// The steps of the run `name`, the same list in the parent and its children.
inline Steps stepsOf(const std::string& name) {
    Steps all = runs().at(name)();
    const char* text = only();
    if (!text) return all;
    Steps some;
    for (Step& s : all)
        if (s.name.find(text) != std::string::npos) some.push_back(std::move(s));
    return some;
}

inline std::string& self() {
    static std::string s;
    return s;
}

struct Result {
    int steps = 0;  // steps run, those that stopped the child included
    int restarts = 0;
    std::vector<std::string> faults;  // "step name: what happened"
    std::map<std::string, long long> milliseconds;  // the time each group's steps took
};

namespace detail {

inline long pid() {
#ifdef _WIN32
    return static_cast<long>(_getpid());
#else
    return static_cast<long>(getpid());
#endif
}

[[noreturn]] inline void endNow(int code) {
    std::fflush(nullptr);
#ifdef _WIN32
    // Not ExitProcess: the main thread may hold the loader's or the heap's
    // lock in the call that hangs.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
#endif
    std::_Exit(code);
}

// The progress file: "B i" before step i, "F i text" for a fault of it, "E i"
// after it, "D" when the list is done, "H i" when the watchdog ends the
// child. Every line is flushed, so it survives the child.
class Progress {
public:
    explicit Progress(const std::string& path) : file_(std::fopen(path.c_str(), "a")) {}
    ~Progress() {
        if (file_) std::fclose(file_);
    }
    void line(const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!file_) return;
        std::fputs(text.c_str(), file_);
        std::fputc('\n', file_);
        std::fflush(file_);
    }

private:
    std::mutex mutex_;
    std::FILE* file_;
};

inline std::string oneLine(std::string s) {
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    return s;
}

// The processor time the calling thread has used, in milliseconds.
inline long long threadMilliseconds() {
#ifdef _WIN32
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
    auto ticks = [](const FILETIME& t) {
        return static_cast<long long>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    };
    return (ticks(kernel) + ticks(user)) / 10000;  // 100 ns ticks
#else
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0;
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
#endif
}

inline int runChild(const std::string& name, int first, const std::string& path) {
    if (!runs().count(name)) return 99;
    const Steps steps = stepsOf(name);
    Progress progress(path);
    std::atomic<int> current{-1};
    std::atomic<long long> startedAt{0};
    std::atomic<bool> finished{false};
    using Clock = std::chrono::steady_clock;
    auto now = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
    };
    std::thread watchdog([&] {
        while (!finished.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const int step = current.load();
            if (step >= 0 && now() - startedAt.load() > kHangSeconds * 1000LL) {
                progress.line("H " + std::to_string(step));
                std::fprintf(stderr, "%s: still running after %d s\n", steps[step].name.c_str(), kHangSeconds);
                endNow(124);
            }
        }
    });
    for (int i = first; i < static_cast<int>(steps.size()); ++i) {
        progress.line("B " + std::to_string(i));
        const long long began = now();
        std::string fault;
        for (int attempt = 0; attempt < 2; ++attempt) {
            startedAt = now();
            const long long cpuAtStart = threadMilliseconds();
            current = i;
            try {
                fault = steps[i].run();
            } catch (const std::exception& e) {
                fault = std::string("raised ") + e.what();
            } catch (...) {
                fault = "raised an exception of no known class";
            }
            const long long took = now() - startedAt.load();
            const long long used = threadMilliseconds() - cpuAtStart;
            current = -1;
            if (used <= kSlowMilliseconds && took <= kSlowWallMilliseconds) break;
            if (attempt == 1)
                fault = "took " + std::to_string(took) + " ms (" + std::to_string(used) + " ms of processor time)" +
                        (fault.empty() ? "" : "; " + fault);
        }
        if (!fault.empty()) progress.line("F " + std::to_string(i) + " " + oneLine(fault));
        progress.line("E " + std::to_string(i) + " " + std::to_string(now() - began));
    }
    progress.line("D");
    finished = true;
    watchdog.join();
    return 0;
}

inline std::string slurp(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline std::string lastLines(const std::string& text, int count) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (!l.empty() && l != "\r") lines.push_back(l);
    std::string out;
    for (size_t i = lines.size() > static_cast<size_t>(count) ? lines.size() - count : 0; i < lines.size(); ++i)
        out += (out.empty() ? "" : " | ") + oneLine(lines[i]);
    return out;
}

inline int system(const std::string& command) {
    std::fflush(nullptr);
    const int status = std::system(command.c_str());
#ifdef _WIN32
    return status;
#else
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
#endif
}

}  // namespace detail

// Runs the run `name` in child processes until every step has run; the
// faults are the steps' own and one per step that stopped a child.
inline Result supervise(const std::string& name) {
    Result r;
    const Steps steps = stepsOf(name);
    const size_t total = steps.size();
    size_t first = 0;
    static int counter = 0;
    const std::string base = "calls-" + name + "-" + std::to_string(detail::pid()) + "-" + std::to_string(counter++);
    const std::string progressFile = base + ".progress", errFile = base + ".err";
    while (first < total) {
        std::remove(progressFile.c_str());
#ifdef _WIN32
        const char* devNull = "NUL";
#else
        const char* devNull = "/dev/null";
#endif
        const std::string command = "\"" + self() + "\" --calls " + name + " " + std::to_string(first) + " " +
                                    progressFile + " <" + devNull + " >" + devNull + " 2>" + errFile;
        const int code = detail::system(command);
        std::istringstream progress(detail::slurp(progressFile));
        int begun = -1;
        bool done = false;
        for (std::string line; std::getline(progress, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.size() < 1) continue;
            const char what = line[0];
            if (what == 'D') {
                done = true;
                continue;
            }
            const int step = std::atoi(line.c_str() + 2);
            if (what == 'B') {
                begun = step;
                ++r.steps;
            } else if (what == 'E') {
                begun = -1;
                const size_t space = line.find(' ', 2);
                if (space != std::string::npos) r.milliseconds[steps[step].group] += std::atoll(line.c_str() + space);
            } else if (what == 'F') {
                const size_t space = line.find(' ', 2);
                r.faults.push_back(steps[step].name + ": " + line.substr(space + 1));
            }
        }
        if (done) break;
        const std::string err = detail::lastLines(detail::slurp(errFile), 3);
        if (begun < 0) {
            r.faults.push_back("the run stopped between steps (exit code " + std::to_string(code) + "): " + err);
            break;
        }
        const std::string stepName = steps[begun].name;
        r.faults.push_back(stepName + ": " +
                           (code == 124 ? "still running after " + std::to_string(kHangSeconds) + " s"
                                        : "stopped the program (exit code " + std::to_string(code) + "): " + err));
        first = static_cast<size_t>(begun) + 1;
        while (first < total && !steps[begun].group.empty() && steps[first].group == steps[begun].group) ++first;
        if (++r.restarts >= kMostRestarts) {
            r.faults.push_back("stopped " + std::to_string(kMostRestarts) + " times: the rest was not run");
            break;
        }
    }
    std::remove(progressFile.c_str());
    std::remove(errFile.c_str());
    return r;
}

// A fault expected until a change made elsewhere lands, with the reason;
// `match` is the start of the fault's text (the step's name, or part of it).
struct Pending {
    std::string match;
    std::string why;
};

// The faults no pending entry names, and the pending entries no fault
// matched any more (the change has landed: the entry goes).
struct Sorted {
    std::vector<std::string> unexpected;
    std::vector<std::string> gone;
};
inline Sorted sortOut(const std::vector<std::string>& faults, const std::vector<Pending>& pending) {
    Sorted s;
    std::set<size_t> seen;
    for (const std::string& fault : faults) {
        bool known = false;
        for (size_t i = 0; i < pending.size(); ++i)
            if (fault.compare(0, pending[i].match.size(), pending[i].match) == 0) {
                known = true;
                seen.insert(i);
            }
        if (!known) s.unexpected.push_back(fault);
    }
    // Only a fix made elsewhere must be taken off the list once it has
    // landed; an open entry (a trigger that does not reach its event yet)
    // may come and go with the machine's timing.
    for (size_t i = 0; i < pending.size(); ++i)
        if (!seen.count(i) && pending[i].why.rfind("open:", 0) != 0)
            s.gone.push_back(pending[i].match + " (" + pending[i].why + ")");
    return s;
}

inline std::string lines(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& l : v) s += "\n  " + l;
    return s;
}

// Runs `name` supervised and expects no fault but the pending ones, and
// every pending one still to happen.
inline void expectClean(const std::string& name, const std::vector<Pending>& pending) {
    const Result r = supervise(name);
    const Sorted s = sortOut(r.faults, pending);
    EXPECT_GT(r.steps, 0);
    if (only()) {
        std::printf("faults:%s\n", lines(r.faults).c_str());
        // The time of each group, in the order they ran.
        const Steps steps = stepsOf(name);
        for (size_t i = 0; i < steps.size(); ++i)
            if (i == 0 || steps[i].group != steps[i - 1].group)
                std::printf("%6lld ms  %s\n",
                            r.milliseconds.count(steps[i].group) ? r.milliseconds.at(steps[i].group) : 0LL,
                            steps[i].group.c_str());
    }
    EXPECT_EQ(lines(s.unexpected), "") << s.unexpected.size() << " unexpected of " << r.faults.size() << " faults in "
                                       << r.steps << " steps";
    EXPECT_EQ(lines(s.gone), "") << "pending faults that no longer happen: remove them from the list";
    std::printf("%s: %d steps, %zu faults (%zu pending), %d restarts\n", name.c_str(), r.steps, r.faults.size(),
                r.faults.size() - s.unexpected.size(), r.restarts);
}

inline int main(int argc, char** argv) {
    self() = argv[0];
    if (argc == 5 && std::string(argv[1]) == "--calls") return detail::runChild(argv[2], std::atoi(argv[3]), argv[4]);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

}  // namespace supervised
