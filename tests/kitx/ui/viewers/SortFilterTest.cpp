// Sorting by category then text, filters that keep order.
#include <gtest/gtest.h>

#include <climits>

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
