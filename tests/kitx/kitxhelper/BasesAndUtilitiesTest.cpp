/*
 * Checks the shared bodies that AbstractCollection gives its subclasses, the text variants that
 * box a string and pass it to the object variants, and the helpers in Collections and Arrays. Bag
 * supplies only the abstract members over a plain ObjectArray, so containsAll, removeAll and
 * removeString run the base's code against Bag's contains, remove and forEach. The Collections
 * tests expect one shared empty list, map and set, even when many threads ask for the map at once.
 * Arrays::toList is expected to copy an array into a new list.
 */
#include <gtest/gtest.h>

#include <thread>

#include "TestObjects.h"

using namespace collection_test;
using kit::kithelper::NullPointerException;

namespace {

// The least a collection must supply over AbstractCollection, to reach the
// base's own bodies (containsAll, removeAll, removeString).
class Bag : public AbstractCollection {
public:
    // Boxes the text and goes through add, so the base's removeString can find it again by
    // equality with a fresh box.
    bool addString(const std::string& text) override { return add(utils::boxString(text)); }
    bool add(const Ref<Object>& o) override {
        items.push_back(o);
        return true;
    }
    // The stored element's opEquals decides the match, so a Num probe equals any stored Num of the
    // same value.
    bool contains(const Ref<Object>& o) const override {
        for (auto& e : items)
            if (e->opEquals(o.get())) return true;
        return false;
    }
    bool remove(const Ref<Object>& o) override {
        for (auto it = items.begin(); it != items.end(); ++it) {
            // Only the first equal element goes: with [1 2 2 3], remove(2) leaves [1 2 3].
            if ((*it)->opEquals(o.get())) {
                // erase invalidates the loop iterator, so the method returns at once instead of
                // stepping on.
                items.erase(it);
                return true;
            }
        }
        return false;
    }
    // Hands out no iterator, so the base bodies tested here must get along without one.
    Ref<Iterator> iterator() override { return nullptr; }
    int size() const override { return static_cast<int>(items.size()); }
    // Stops at the first visitor result that is not zero and passes it back; a full walk returns
    // 0.
    int forEach(const Visitor& visitor) const override {
        for (auto& e : items)
            if (int r = visitor(e)) return r;
        return 0;
    }
    ObjectArray items;
};

// Builds a Bag of boxed ints in the given order, with duplicates kept.
Ref<Bag> bag(std::initializer_list<int> vs) {
    auto b = make<Bag>();
    for (int v : vs) b->add(num(v));
    return b;
}

}  // namespace

TEST(AbstractCollection, ContainsAll) {
    auto b = bag({1, 2, 3});
    // An empty argument is contained in anything.
    EXPECT_TRUE(b->containsAll(make<Bag>()));
    EXPECT_TRUE(b->containsAll(bag({3, 1})));
    EXPECT_FALSE(b->containsAll(bag({3, 4})));
    EXPECT_THROW(b->containsAll(nullptr), NullPointerException);
}

TEST(AbstractCollection, RemoveAllCallsRemoveForEveryElement) {
    auto b = bag({1, 2, 2, 3});
    EXPECT_FALSE(b->removeAll(make<Bag>()));
    EXPECT_EQ(b->size(), 4);
    // Traced: [1 2 2 3] loses one 2 for each 2 in the argument, and 4 and 5 simply miss, leaving
    // [1 3] with true returned.
    EXPECT_TRUE(b->removeAll(bag({4, 2, 2, 5})));  // a miss does not stop it
    EXPECT_EQ(values(b->items), (std::vector<int>{1, 3}));
    // Nothing matched, so the result is false and the bag is unchanged.
    EXPECT_FALSE(b->removeAll(bag({9})));
    EXPECT_THROW(b->removeAll(nullptr), NullPointerException);

    // The string goes in boxed and comes out through a new box equal by text; the size returns to
    // the two ints.
    b->addString("x");
    EXPECT_TRUE(b->removeString("x"));
    EXPECT_EQ(b->size(), 2);
}

// The argument may be the collection itself: every element it held at the
// start is removed, though each removal changes what is being walked.
TEST(AbstractCollection, RemoveAllOfItself) {
    auto b = bag({1, 2, 2, 3});
    // Self-removal must still clear all four elements, duplicates included, and report a change.
    EXPECT_TRUE(b->removeAll(b));
    EXPECT_EQ(b->size(), 0);
    EXPECT_FALSE(b->removeAll(b));  // empty: nothing to remove
}

namespace {

// Records what reaches the object variants.
class RecordingList : public ArrayList {
public:
    // Records the unboxed text before storing, so the test sees which object variant addString
    // reached.
    bool add(const Ref<Object>& o) override {
        seen.push_back(utils::unboxString(o));
        return ArrayList::add(o);
    }
    bool contains(const Ref<Object>& o) const override {
        // contains is const, hence seen is mutable.
        seen.push_back("contains " + utils::unboxString(o));
        return ArrayList::contains(o);
    }
    mutable std::vector<std::string> seen;
};

class RecordingMap : public HashMap {
public:
    Ref<Object> put(const Ref<Object>& k, const Ref<Object>& v) override {
        seen.push_back(utils::unboxString(k) + "=" + utils::unboxString(v));
        return HashMap::put(k, v);
    }
    std::vector<std::string> seen;
};

}  // namespace

TEST(TextVariants, ReachTheObjectVariantsOfASubclass) {
    auto l = make<RecordingList>();
    l->addString("a");
    l->containsString("a");
    // Each text call is expected to reach the overridden object variant exactly once, in call
    // order.
    EXPECT_EQ(l->seen, (std::vector<std::string>{"a", "contains a"}));

    auto m = make<RecordingMap>();
    m->putStrings("k", "v");
    m->putStringKey("k2", utils::boxString("v2"));
    // putStrings boxes both sides; putStringKey boxes only the key and keeps the given value.
    EXPECT_EQ(m->seen, (std::vector<std::string>{"k=v", "k2=v2"}));
}

TEST(Collections, SharedEmptyObjects) {
    // Equal Refs here mean the very same list object is handed out each time.
    EXPECT_EQ(Collections::getEmptyList(), Collections::getEmptyList());
    EXPECT_EQ(Collections::getEmptyList()->size(), 0);
    EXPECT_NE(dynamic_cast<ArrayList*>(Collections::getEmptyList().get()), nullptr);

    Ref<Map> map = Collections::getEmptyMap();
    EXPECT_EQ(map->size(), 0);
    EXPECT_TRUE(map->isEmpty());
    EXPECT_FALSE(map->containsKey(num(1)));
    EXPECT_EQ(walked(*map->keySet()).size(), 0u);
    EXPECT_EQ(map->values()->size(), 0);
    // The shared empty map is expected to be a TreeMap, and its views are empty too.
    EXPECT_NE(dynamic_cast<TreeMap*>(map.get()), nullptr);

    Ref<Set> set = Collections::getEmptySet();
    EXPECT_EQ(set, Collections::getEmptySet());
    EXPECT_EQ(walked(*set).size(), 0u);
    EXPECT_FALSE(set->contains(num(1)));
    // An empty argument is contained even in the empty set.
    EXPECT_TRUE(set->containsAll(make<HashSet>()));
}

TEST(Collections, OneEmptyMapForManyThreads) {
    std::vector<Map*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = Collections::getEmptyMap().get(); });
    for (auto& t : threads) t.join();
    for (Map* m : seen) EXPECT_EQ(m, seen[0]);
}

TEST(Arrays, ToList) {
    ObjectArray none1, none2;
    // An empty array gives back the shared empty list, so two empty arrays map to the same object.
    EXPECT_EQ(Arrays::toList(none1), Collections::getEmptyList());
    EXPECT_EQ(Arrays::toList(none2), Arrays::toList(none1));

    ObjectArray a{num(1), nullptr, num(3)};
    Ref<List> l = Arrays::toList(a);
    EXPECT_EQ(l->size(), 3);
    EXPECT_EQ(l->get(1), nullptr);
    // values reads the null slot as -1.
    EXPECT_EQ(values(l->toArray()), (std::vector<int>{1, -1, 3}));
    EXPECT_NE(Arrays::toList(a), l);  // a new list each time
    a[0] = num(9);
    EXPECT_EQ(value(l->get(0)), 1);  // later changes to the array do not show
}
