#include <gtest/gtest.h>

#include <thread>

#include "kit/kithelper/WeakHashMap.h"
#include "kit/kithelper/utils.h"

using namespace kit::kithelper;

namespace {

struct Counted : Object {
    static inline std::atomic<int> alive = 0;
    Counted() { ++alive; }
    ~Counted() override { --alive; }
};

}  // namespace

TEST(WeakHashMap, LosesTheEntryWhenTheKeyGoes) {
    WeakHashMap map;
    Ref<Object> key = make<Object>();
    map.put(key.get(), make<Counted>());
    EXPECT_TRUE(map.get(key.get()));
    EXPECT_EQ(map.size(), 1u);
    EXPECT_EQ(Counted::alive, 1);
    key = nullptr;
    EXPECT_EQ(map.size(), 0u);
    EXPECT_EQ(Counted::alive, 0);  // the value went with its entry
    Ref<Object> other = make<Object>();
    EXPECT_FALSE(map.get(other.get()));
}

TEST(WeakHashMap, KeysAreComparedByIdentity) {
    WeakHashMap map;
    Ref<Integer> a = make<Integer>(1), b = make<Integer>(1);
    map.put(a.get(), utils::boxString("a"));
    map.put(b.get(), utils::boxString("b"));
    EXPECT_EQ(utils::unboxString(map.get(a.get())), "a");
    EXPECT_EQ(utils::unboxString(map.get(b.get())), "b");
    EXPECT_EQ(map.size(), 2u);
}

TEST(WeakHashMap, PutReplacesAndRemoveTakesTheEntry) {
    WeakHashMap map;
    Ref<Object> key = make<Object>();
    map.put(key.get(), utils::boxString("1"));
    map.put(key.get(), utils::boxString("2"));
    EXPECT_EQ(utils::unboxString(map.get(key.get())), "2");
    map.remove(key.get());
    EXPECT_FALSE(map.get(key.get()));
    EXPECT_EQ(map.size(), 0u);
    key = nullptr;  // nothing left to report to
    EXPECT_EQ(map.size(), 0u);

    Ref<Object> never = make<Object>();
    EXPECT_FALSE(map.get(never.get()));
    map.remove(never.get());
    map.put(nullptr, make<Object>());
    EXPECT_EQ(map.size(), 0u);
}

TEST(WeakHashMap, KeysMayOutliveTheMap) {
    Ref<Object> key = make<Object>();
    {
        WeakHashMap map;
        map.put(key.get(), make<Counted>());
    }
    EXPECT_EQ(Counted::alive, 0);
    key = nullptr;  // must not reach the destroyed map
}

TEST(WeakHashMap, AValueMayOwnAnotherKey) {
    // Dropping an entry's value may destroy another key of the same map.
    WeakHashMap map;
    Ref<Object> inner = make<Object>();
    Ref<Object> outer = make<Object>();
    map.put(inner.get(), make<Counted>());
    map.put(outer.get(), make<ArrayWrapperT<Ref<Object>>>(std::vector<Ref<Object>>{inner}));
    inner = nullptr;
    EXPECT_EQ(map.size(), 2u);
    outer = nullptr;
    EXPECT_EQ(map.size(), 0u);
    EXPECT_EQ(Counted::alive, 0);
}

TEST(WeakHashMap, KeysDyingOnOtherThreads) {
    WeakHashMap map;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        std::vector<Ref<Object>> keys;
        for (int i = 0; i < 200; ++i) {
            keys.push_back(make<Object>());
            map.put(keys.back().get(), make<Counted>());
        }
        threads.emplace_back([keys = std::move(keys)]() mutable { keys.clear(); });
    }
    Ref<Object> mine = make<Object>();
    for (int i = 0; i < 1000; ++i) map.put(mine.get(), make<Integer>(i));
    for (auto& t : threads) t.join();
    EXPECT_EQ(map.size(), 1u);
    mine = nullptr;
    EXPECT_EQ(map.size(), 0u);
    EXPECT_EQ(Counted::alive, 0);
}

namespace {

// Registrations of destruction listeners still on an object.
size_t registrationsOn(const Object& o) {
    detail::WeakBlock* b = o.weakBlock();
    std::lock_guard<std::mutex> g(b->lock);
    return b->destroyListeners.size();
}

struct Member {
    Object key;  // never held by a Ref: its count stays 0 while it lives
};

}  // namespace

TEST(WeakHashMap, AMapThatEndsTakesItsRegistrationOffAKeyNoRefHolds) {
    // Locals, members and statics live with a reference count of 0; a map that
    // ends before them must still take its registration back.
    static Object staticKey;
    Object localKey;
    Member owner;
    for (const Object* key : {static_cast<const Object*>(&staticKey), static_cast<const Object*>(&localKey),
                              static_cast<const Object*>(&owner.key)}) {
        const size_t before = registrationsOn(*key);
        for (int i = 0; i < 1000; ++i) {
            WeakHashMap map;
            map.put(key, make<Counted>());
            map.put(key, make<Counted>());  // a second put for the key registers nothing more
        }
        EXPECT_EQ(registrationsOn(*key), before);
        EXPECT_EQ(Counted::alive, 0);
    }
}
