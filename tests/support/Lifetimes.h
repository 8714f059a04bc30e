// Lifetime runs: each class of a layer is made and ended many times in each
// way it can end, and what the process keeps for everyone (the system's
// window and drawing objects, the display's tables, the registries'
// listeners, destruction registrations, ...) must be back where it started
// after each run. The classes a table must cover come from a list generated
// from the headers (tools/api-calls, LifetimeClasses.inc), so a class added
// without a row fails the table's coverage test.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/TimeScale.h"

namespace qltest::lifetimes {

// A count of something the process keeps, read before and after a run;
// `parts`, when given, breaks it down (by window class, say) to name what grew;
// the parts sum to the count.
struct Tally {
    std::string name;
    std::function<long long()> read;
    std::function<std::map<std::string, long long>()> parts;
    // A growth up to this much a run is no leak (a count that moves with
    // the allocator, such as the heap's bytes): more, over the run, is, and
    // such a count may fall.
    long long slackPerRun = 0;
};

// One way an object of a class ends: `once` makes one (with whatever it
// needs, such as a parent made for it) and ends it that way.
struct Way {
    std::string name;
    std::function<void()> once;
    // Fewer than the usual hundred runs where a run is dear (each makes a
    // display or a top-level window of its own); `why` says so.
    int times = 100;
    std::string why;
    // Whether one run goes first, before the first reading: a class's first
    // object registers window classes and fills caches the process keeps.
    // A way that makes a display of its own per run needs none (what a
    // display caches goes with it).
    bool warm = true;
    // Tallies this way keeps by design or has pending, with the reason.
    std::map<std::string, std::string> held;
    // Growth of a tally this way may show over all its runs, on top of the
    // tally's own slack (support/LifetimeAllowances.h), with the reason.
    std::map<std::string, std::pair<long long, std::string>> allowed;
};

// A class and its ways of ending. `held` names tallies the class keeps by
// design, with the reason: they are not compared.
struct Row {
    std::string cls;
    std::vector<Way> ways;
    std::map<std::string, std::string> held;
};

// The classes of `classes` without a row, the rows naming none of them (a
// class renamed or gone) and rows without a way; `extra` may name rows of
// classes the generated list leaves out (abstract ones made through a
// subclass of the test's).
inline std::vector<std::string> coverageProblems(const std::vector<std::string>& classes, const std::vector<Row>& rows,
                                                 const std::set<std::string>& extra = {}) {
    std::vector<std::string> problems;
    std::set<std::string> named;
    for (const Row& r : rows) {
        named.insert(r.cls);
        if (r.ways.empty()) problems.push_back(r.cls + ": no way of ending");
    }
    const std::set<std::string> listed(classes.begin(), classes.end());
    for (const std::string& c : classes)
        if (!named.count(c)) problems.push_back("no row for " + c);
    for (const std::string& n : named)
        if (!listed.count(n) && !extra.count(n)) problems.push_back("a row for " + n + ", which is not in the list");
    return problems;
}

// All counts are read before the map of them is made: a count of the heap
// then sees the same bookkeeping at every reading.
inline std::map<std::string, long long> read(const std::vector<Tally>& tallies) {
    std::vector<long long> counts(tallies.size());
    for (size_t i = 0; i < tallies.size(); ++i) counts[i] = tallies[i].read();
    std::map<std::string, long long> values;
    for (size_t i = 0; i < tallies.size(); ++i) values[tallies[i].name] = counts[i];
    return values;
}

// Runs each way of each row: once first (a class's first object registers
// window classes and fills caches the process keeps for good), then `times`
// more, and names each tally that did not come back, such as
// "Table / disposed alone: windows +100". `settleNow` runs between the runs
// and before each reading. QL_LIFETIME_ONLY=Class runs one class's rows.
inline std::vector<std::string> leaks(const std::vector<Row>& rows, const std::vector<Tally>& tallies,
                                      const std::function<void()>& settleNow) {
    std::vector<std::string> found;
    std::set<std::string> coldSeen;  // the ways with no warm-up run once already
    const char* only = std::getenv("QL_LIFETIME_ONLY");
    std::string start;
    for (const auto& [name, value] : read(tallies)) start += " " + name + "=" + std::to_string(value);
    std::fprintf(stderr, "lifetime tallies at the start:%s\n", start.c_str());
    for (const Row& row : rows) {
        if (only && *only && row.cls != only) continue;
        for (const Way& way : row.ways) {
            const auto started = std::chrono::steady_clock::now();
            // A way with no warm-up of its own still runs once the first
            // time its kind comes in the program: the first display made on a
            // thread of its own grows the process-long lists (displays,
            // threads met) by a slot that later ones reuse.
            const bool warmed = way.warm || coldSeen.insert(way.name).second;
            if (warmed) way.once();
            settleNow();
            // What the run's own bookkeeping keeps is made before the first
            // reading, so a count of the heap does not take it for a leak.
            std::map<std::string, std::map<std::string, long long>> partsBefore;
            for (const Tally& t : tallies)
                if (t.parts) partsBefore[t.name] = t.parts();
            std::map<std::string, long long> slack;
            for (const Tally& t : tallies) {
                slack[t.name] = t.slackPerRun * way.times;
                if (const auto it = way.allowed.find(t.name); it != way.allowed.end())
                    slack[t.name] += it->second.first;
            }
            // Read twice: the second reading sees the first one's map held, as
            // the reading after the runs sees this one's.
            auto before = read(tallies);
            before = read(tallies);
            // A tally read by its parts starts from its parts, read now: the
            // end compares their sum read in one go, and a window that came
            // or went between this reading and the first is no change.
            for (const Tally& t : tallies) {
                if (!t.parts) continue;
                partsBefore[t.name] = t.parts();
                long long sum = 0;
                for (const auto& [part, n] : partsBefore[t.name]) sum += n;
                before[t.name] = sum;
            }
            for (int i = 0; i < way.times; ++i) {
                way.once();
                if (i % 10 == 9) settleNow();
            }
            settleNow();
            auto after = read(tallies);
            // A count read while another thread's windows come or go (the
            // system's own windows of a thread that ended) is read again
            // once that has settled: a leak stays, a passing change does not.
            // A count with slack fails by growing alone: the allocator may
            // give back what the warm-up took.
            const auto changed = [&](const std::string& name, long long d) {
                return d > slack[name] || (d < 0 && slack[name] == 0);
            };
            const auto differs = [&] {
                for (const auto& [name, value] : after)
                    if (!row.held.count(name) && !way.held.count(name) && changed(name, value - before.at(name)))
                        return true;
                return false;
            };
            for (int again = 0; again < 10 && differs(); ++again) {
                std::this_thread::sleep_for(std::chrono::milliseconds(scaledMs(300)));
                settleNow();
                after.clear();
                after = read(tallies);
            }
            // A tally read by its parts is read once more, parts and total
            // together: a window that came and went between two reads is no
            // leak, and the parts name what a lasting change is.
            std::map<std::string, std::map<std::string, long long>> partsAfter;
            for (const Tally& t : tallies) {
                if (!t.parts) continue;
                partsAfter[t.name] = t.parts();
                long long sum = 0;
                for (const auto& [part, n] : partsAfter[t.name]) sum += n;
                after[t.name] = sum;
            }
            std::string grown;
            for (const auto& [name, value] : after) {
                if (row.held.count(name) || way.held.count(name)) continue;
                const long long d = value - before.at(name);
                if (changed(name, d))
                    grown += (grown.empty() ? "" : ", ") + name + (d > 0 ? " +" : " ") + std::to_string(d);
            }
            for (const Tally& t : tallies) {
                if (!t.parts || row.held.count(t.name) || way.held.count(t.name) ||
                    after.at(t.name) == before.at(t.name))
                    continue;
                const auto& was = partsBefore[t.name];
                std::string parts;
                for (const auto& [name, n] : partsAfter[t.name]) {
                    const auto it = was.find(name);
                    const long long d = n - (it == was.end() ? 0 : it->second);
                    if (d != 0) parts += (parts.empty() ? "" : ", ") + name + (d > 0 ? " +" : " ") + std::to_string(d);
                }
                grown += " (" + t.name + ": " + parts + ")";
            }
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
            std::fprintf(stderr, "lifetime %s / %s: %d runs, %lld ms%s%s\n", row.cls.c_str(), way.name.c_str(),
                         way.times + (warmed ? 1 : 0), static_cast<long long>(ms.count()), grown.empty() ? "" : ": ",
                         grown.c_str());
            if (!grown.empty()) found.push_back(row.cls + " / " + way.name + ": " + grown);
        }
    }
    return found;
}

inline std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

}  // namespace qltest::lifetimes
