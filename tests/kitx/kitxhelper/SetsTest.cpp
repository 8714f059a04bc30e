#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "TestObjects.h"

using namespace collection_test;
using kit::kithelper::IllegalStateException;
using kit::kithelper::NullPointerException;

namespace {

Ref<HashSet> hashSet(std::initializer_list<int> vs) {
    auto s = make<HashSet>();
    for (int v : vs) s->add(num(v));
    return s;
}

std::vector<int> sorted(std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

TEST(HashSet, ElementsMatchByHashAndEquality) {
    auto s = make<HashSet>();
    EXPECT_TRUE(s->add(num(1)));
    EXPECT_FALSE(s->add(num(1)));
    EXPECT_EQ(s->size(), 1);
    EXPECT_TRUE(s->contains(num(1)));
    EXPECT_TRUE(s->remove(num(1)));
    EXPECT_FALSE(s->remove(num(1)));
    EXPECT_TRUE(s->isEmpty());

    // Two distinct boxes with the same text are one element.
    EXPECT_TRUE(s->addString("a"));
    EXPECT_FALSE(s->add(utils::boxString("a")));
    EXPECT_TRUE(s->containsString("a"));
    EXPECT_TRUE(s->removeString("a"));
    s->add(num(2));
    s->clear();
    EXPECT_EQ(s->size(), 0);
}

TEST(HashSet, EachHasNextTakesOneElement) {
    auto s = hashSet({1, 2, 3});
    std::vector<int> once;
    for (Ref<Iterator> it = s->iterator(); it->hasNext();) once.push_back(value(it->next()));
    EXPECT_EQ(sorted(once), (std::vector<int>{1, 2, 3}));

    std::vector<int> twice;
    for (Ref<Iterator> it = s->iterator(); it->hasNext();) {
        it->hasNext();
        twice.push_back(value(it->next()));
    }
    EXPECT_EQ(twice.size(), 2u);

    Ref<Iterator> fresh = s->iterator();
    EXPECT_EQ(fresh->next(), nullptr);  // nothing fetched yet
}

TEST(HashSet, IteratorRemovesDuringTheWalk) {
    auto s = hashSet({1, 2, 3, 4, 5, 6});
    std::vector<int> seen;
    for (Ref<Iterator> it = s->iterator(); it->hasNext();) {
        int v = value(it->next());
        seen.push_back(v);
        if (v % 2 == 0) it->remove();
    }
    EXPECT_EQ(sorted(seen), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(sorted(walked(*s)), (std::vector<int>{1, 3, 5}));

    // Removing everything, one after the other.
    for (Ref<Iterator> it = s->iterator(); it->hasNext();) it->remove();
    EXPECT_TRUE(s->isEmpty());

    Ref<Iterator> it = hashSet({1})->iterator();
    EXPECT_THROW(it->remove(), IllegalStateException);  // nothing fetched
    ASSERT_TRUE(it->hasNext());
    it->remove();
    EXPECT_THROW(it->remove(), IllegalStateException);  // already removed
}

TEST(HashSet, ChangedBehindAnIterator) {
    auto s = hashSet({1, 2, 3});
    Ref<Iterator> it = s->iterator();
    ASSERT_TRUE(it->hasNext());
    // Enough additions to rehash: the iterator's position would be stale.
    for (int i = 100; i < 400; ++i) s->add(num(i));
    int more = 0;
    while (it->hasNext()) ++more;
    EXPECT_LE(more, s->size());
    EXPECT_THROW(s->forEach([&](const Ref<Object>&) {
        s->add(num(-5));
        return 0;
    }),
                 IllegalStateException);

    // The remembered element gone: the walk ends.
    auto t = hashSet({1, 2, 3});
    Ref<Iterator> jt = t->iterator();
    ASSERT_TRUE(jt->hasNext());
    t->remove(jt->next());
    EXPECT_FALSE(jt->hasNext());
}

// A change behind an iterator does not stop it from removing what it fetched.
TEST(HashSet, IteratorRemovesAfterAChangeBehindIt) {
    auto s = hashSet({1, 2, 3});
    Ref<Iterator> it = s->iterator();
    ASSERT_TRUE(it->hasNext());
    const int fetched = value(it->next());
    for (int i = 100; i < 400; ++i) s->add(num(i));  // enough to rehash
    it->remove();
    EXPECT_FALSE(s->contains(num(fetched)));
    EXPECT_EQ(s->size(), 302);
    while (it->hasNext()) EXPECT_NE(value(it->next()), fetched);
    EXPECT_THROW(it->remove(), IllegalStateException);  // nothing fetched

    // The fetched element already removed from outside: nothing else goes.
    auto t = hashSet({1, 2, 3});
    Ref<Iterator> jt = t->iterator();
    ASSERT_TRUE(jt->hasNext());
    t->remove(jt->next());
    jt->remove();
    EXPECT_EQ(t->size(), 2);
}

TEST(HashSet, WalkStopsOnNonZero) {
    auto s = hashSet({1, 2, 3});
    int visits = 0;
    EXPECT_EQ(s->forEach([&](const Ref<Object>&) { return ++visits == 2 ? 2 : 0; }), 2);
    EXPECT_EQ(visits, 2);
    EXPECT_EQ(s->forEach([](const Ref<Object>&) { return 0; }), 0);
}

TEST(TreeSet, OrderedByComparison) {
    auto s = make<TreeSet>();
    for (int v : {3, 1, 2}) EXPECT_TRUE(s->add(num(v)));
    EXPECT_FALSE(s->add(num(2)));
    EXPECT_EQ(walked(*s), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(s->contains(num(1)));
    EXPECT_FALSE(s->contains(num(4)));
    EXPECT_TRUE(s->containsAll(hashSet({1, 3})));
    EXPECT_FALSE(s->containsAll(hashSet({1, 4})));
    EXPECT_THROW(s->containsAll(nullptr), NullPointerException);

    EXPECT_TRUE(s->remove(num(2)));
    EXPECT_FALSE(s->remove(num(2)));
    EXPECT_EQ(walked(*s), (std::vector<int>{1, 3}));
}

TEST(TreeSet, BoxedTextsAreDistinctElements) {
    // The boxed text keeps the identity order, so equal texts do not collapse.
    auto s = make<TreeSet>();
    EXPECT_TRUE(s->addString("a"));
    EXPECT_TRUE(s->add(utils::boxString("a")));
    EXPECT_EQ(walked(*s).size(), 2u);
    EXPECT_FALSE(s->containsString("a"));
}

TEST(TreeSet, AddAll) {
    auto s = make<TreeSet>();
    EXPECT_TRUE(s->addAll(make<HashSet>()));
    EXPECT_TRUE(s->addAll(hashSet({5, 4})));
    EXPECT_TRUE(s->addAll(hashSet({5})));  // true whatever was added
    EXPECT_EQ(walked(*s), (std::vector<int>{4, 5}));
    EXPECT_THROW(s->addAll(nullptr), NullPointerException);
}

// Elements whose order is no strict order, or whose comparison throws: the
// sorted set and map never lose or read past their nodes. Every element that
// was added is walked exactly once, and a failing add leaves the rest as it
// was.
TEST(SortedCollections, ElementsThatMisorderThemselvesLeaveThemWhole) {
    // Compares by the answer the test gives; the same element is the same.
    class Unruly : public Object {
    public:
        explicit Unruly(std::function<int(const Object*, const Object*)>* answer) : answer_(answer) {}
        int opCmp(const Object* o) const override { return o == this ? 0 : (*answer_)(this, o); }
        std::function<int(const Object*, const Object*)>* answer_;
    };
    int calls = 0;
    struct Case {
        const char* name;
        std::function<int(const Object*, const Object*)> answer;
    };
    const Case cases[] = {
        {"less or equal", [](const Object* a, const Object* b) { return a < b ? -1 : 1; }},
        {"always before", [](const Object*, const Object*) { return -1; }},
        {"always after", [](const Object*, const Object*) { return 1; }},
        {"greater or equal", [](const Object* a, const Object* b) { return a > b ? -1 : 1; }},
        {"throws now and then",
         [&calls](const Object* a, const Object* b) -> int {
             if (++calls % 7 == 0) throw IllegalStateException("no order");
             return a < b ? -1 : 1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::function<int(const Object*, const Object*)> answer = c.answer;
        auto set = make<TreeSet>();
        auto map = make<TreeMap>();
        std::vector<Ref<Object>> elements;
        for (int i = 0; i < 40; ++i) elements.push_back(make<Unruly>(&answer));
        std::multiset<const Object*> inSet, inMap;
        for (const auto& e : elements) {
            try {
                if (set->add(e)) inSet.insert(e.get());
            } catch (const IllegalStateException&) {
            }
            try {
                if (!map->put(e, e)) inMap.insert(e.get());
            } catch (const IllegalStateException&) {
            }
        }
        std::multiset<const Object*> walkedSet, walkedMap;
        set->forEach([&](const Ref<Object>& e) {
            walkedSet.insert(e.get());
            return 0;
        });
        map->forEachEntry([&](const Ref<Object>& k, const Ref<Object>&) {
            walkedMap.insert(k.get());
            return 0;
        });
        EXPECT_EQ(walkedSet, inSet);
        EXPECT_EQ(walkedMap, inMap);
        EXPECT_EQ(map->size(), static_cast<int>(inMap.size()));
        set->clear();
        map->clear();
        EXPECT_EQ(walked(*set), std::vector<int>{});
        EXPECT_EQ(map->size(), 0);
    }
}

// The order of two references to the very same element is "equal" before the
// element is asked, so an element whose own comparison never answers 0 (not
// even against itself) is still found, kept once and removed again.
TEST(SortedCollections, TheSameElementIsEqualToItselfWhatItsOrderSays) {
    class NeverEqual : public Object {
    public:
        explicit NeverEqual(int answer) : answer_(answer) {}
        int opCmp(const Object*) const override { return answer_; }
        const int answer_;
    };
    for (int answer : {-1, 1}) {
        SCOPED_TRACE(answer);
        Ref<Object> e = make<NeverEqual>(answer);
        auto set = make<TreeSet>();
        EXPECT_TRUE(set->add(e));
        EXPECT_FALSE(set->add(e));
        EXPECT_EQ(walked(*set).size(), 1u);
        EXPECT_TRUE(set->contains(e));
        EXPECT_TRUE(set->remove(e));
        EXPECT_EQ(walked(*set).size(), 0u);

        auto map = make<TreeMap>();
        EXPECT_EQ(map->put(e, num(1)), nullptr);
        EXPECT_EQ(value(map->put(e, num(2))), 1);
        EXPECT_EQ(map->size(), 1);
        EXPECT_TRUE(map->containsKey(e));
        EXPECT_EQ(value(map->remove(e)), 2);
        EXPECT_EQ(map->size(), 0);
    }
}
