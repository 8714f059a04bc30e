// Sorting by category then text, filters that keep order.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <numeric>
#include <random>
#include <set>
#include <stdexcept>

#include "Elements.h"
#include "kitx/ui/util/Policy.h"
#include "kitx/ui/viewers/ViewerComparator.h"
#include "kitx/ui/viewers/ViewerFilter.h"

namespace viewers_test {
namespace {

using namespace kitx::ui::viewers;

class ByCategory : public ViewerSorter {
public:
    int category(const Object* e) override { return static_cast<const Named*>(e)->cat; }
};

std::string names(const std::vector<Ref<Object>>& v) {
    std::string s;
    for (const auto& e : v) s += e->toString() + " ";
    return s;
}

TEST(ViewerComparator, CategoryThenText) {
    std::vector<Ref<Object>> v = {el("b", 2), el("a", 2), el("z", 1), el("c", INT_MIN), el("d", INT_MAX)};
    ByCategory sorter;
    sorter.sort(nullptr, v);
    EXPECT_EQ(names(v), "c z a b d ");
    // Far-apart categories: a sign, never a wrapped difference.
    EXPECT_EQ(sorter.compare(nullptr, v[4].get(), v[0].get()), 1);
    EXPECT_EQ(sorter.compare(nullptr, v[0].get(), v[4].get()), -1);
    ViewerComparator plain;
    std::vector<Ref<Object>> w = {el("b"), el("B"), el("a")};
    plain.sort(nullptr, w);
    EXPECT_EQ(names(w), "B a b ");
    ViewerComparator reverse([](const std::string& a, const std::string& b) { return compareTexts(b, a); });
    reverse.sort(nullptr, w);
    EXPECT_EQ(names(w), "b a B ");
    // Without a comparator of its own, the policy's comparator at first use.
    kitx::ui::util::Policy::setComparator(
        [](const std::string& a, const std::string& b) { return compareTexts(b, a); });
    ViewerComparator fromPolicy;
    fromPolicy.sort(nullptr, w);
    kitx::ui::util::Policy::setComparator(nullptr);
    EXPECT_EQ(names(w), "b a B ");
    fromPolicy.sort(nullptr, w);  // kept from the first use
    EXPECT_EQ(names(w), "b a B ");
    // Runs of every length meet in the merges: 1 to 70 elements in a
    // scrambled order come out in order.
    std::mt19937 random(7);
    for (int n = 1; n <= 70; ++n) {
        std::vector<int> order(static_cast<size_t>(n));
        std::iota(order.begin(), order.end(), 1000);
        std::shuffle(order.begin(), order.end(), random);
        std::vector<Ref<Object>> many;
        for (int i : order) many.push_back(el(std::to_string(i)));
        plain.sort(nullptr, many);
        std::string expected;
        for (int i = 0; i < n; ++i) expected += std::to_string(1000 + i) + " ";
        EXPECT_EQ(names(many), expected) << n;
    }
}

// A sorter whose comparison is whatever the test gives it: an answer about
// the elements, or else the real comparison through the given text
// comparator. Before either runs it checks that both arguments are elements
// of the array being sorted (compared by address, never dereferenced): a sort
// that reads past the array hands it something else.
class Scripted : public TreePathViewerSorter {
public:
    using Answer = std::function<int(const Object*, const Object*)>;
    Scripted(std::set<const Object*> members, TextComparator texts, Answer answer)
        : TreePathViewerSorter(std::move(texts)), members_(std::move(members)), answer_(std::move(answer)) {}
    int compare(Viewer* viewer, const Object* e1, const Object* e2) override {
        if (!members_.count(e1) || !members_.count(e2)) throw std::logic_error("compared a foreign element");
        return answer_ ? answer_(e1, e2) : TreePathViewerSorter::compare(viewer, e1, e2);
    }

private:
    std::set<const Object*> members_;
    Answer answer_;
};

// Comparators that are not a strict order, or that throw part-way: the sort
// never hands the comparator anything but the array's own elements, and the
// array keeps every element exactly once (unchanged when the comparator
// throws).
TEST(ViewerComparator, MisbehavingComparatorKeepsTheArray) {
    struct Case {
        const char* name;
        int size;
        std::function<int(const Object*, const Object*, int call)> answer;  // null: compare the texts
        bool throws;
    };
    unsigned seed = 12345;
    const Case cases[] = {
        {"texts less or equal", 40, nullptr, false},
        {"less or equal", 40, [](const Object* a, const Object* b, int) { return a <= b ? -1 : 1; }, false},
        {"always before", 40, [](const Object*, const Object*, int) { return -1; }, false},
        {"always after", 40, [](const Object*, const Object*, int) { return 1; }, false},
        {"random", 200,
         [&seed](const Object*, const Object*, int) {
             seed = seed * 1103515245u + 12345u;
             return static_cast<int>((seed >> 16) % 3) - 1;
         },
         false},
        {"throws at once", 40, [](const Object*, const Object*, int) -> int { throw std::runtime_error("no"); }, true},
        {"throws late", 40,
         [](const Object* a, const Object* b, int call) -> int {
             if (call == 60) throw std::runtime_error("no");
             return a <= b ? -1 : 1;
         },
         true},
        {"throws in a short array", 10,
         [](const Object*, const Object*, int call) -> int {
             if (call == 2) throw std::runtime_error("no");
             return 1;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Ref<Object>> v;
        for (int i = 0; i < c.size; ++i) v.push_back(el("same"));
        const std::vector<Ref<Object>> before = v;
        std::set<const Object*> members;
        for (const auto& e : v) members.insert(e.get());
        for (int pathAware = 0; pathAware < 2; ++pathAware) {
            std::vector<Ref<Object>> w = before;
            int calls = 0;
            Scripted::Answer answer;
            if (c.answer) answer = [&](const Object* a, const Object* b) { return c.answer(a, b, ++calls); };
            Scripted sorter(
                members, [](const std::string& a, const std::string& b) { return a <= b ? -1 : 1; }, answer);
            bool threw = false;
            try {
                if (pathAware)
                    sorter.sort(nullptr, static_cast<const TreePath*>(nullptr), w);
                else
                    sorter.sort(nullptr, w);
            } catch (const std::runtime_error&) {
                threw = true;
            }
            EXPECT_EQ(threw, c.throws);
            ASSERT_EQ(w.size(), before.size());
            if (c.throws) {
                EXPECT_EQ(w, before);  // untouched: no element lost or doubled
            } else {
                std::multiset<const Object*> got;
                for (const auto& e : w) got.insert(e.get());
                EXPECT_EQ(got, std::multiset<const Object*>(members.begin(), members.end()));
            }
        }
    }
}

class Rejects : public ViewerFilter {
public:
    explicit Rejects(std::string n) : name(std::move(n)) {}
    bool select(Viewer*, const Object*, const Object* e) override { return e->toString() != name; }
    std::string name;
};

TEST(ViewerFilter, KeepsIncomingOrder) {
    std::vector<Ref<Object>> v = {el("c"), el("a"), el("b"), el("a")};
    EXPECT_EQ(names(Rejects("a").filter(nullptr, static_cast<const Object*>(nullptr), v)), "c b ");
    class All : public ViewerFilter {
        bool select(Viewer*, const Object*, const Object*) override { return false; }
    } none;
    EXPECT_TRUE(none.filter(nullptr, static_cast<const Object*>(nullptr), v).empty());
    EXPECT_FALSE(none.isFilterProperty(v[0].get(), "name"));
}

}  // namespace
}  // namespace viewers_test
