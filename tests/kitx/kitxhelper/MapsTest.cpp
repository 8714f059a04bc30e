/*
 * Tests HashMap, TreeMap and Hashtable through the Map interface and through each type's own
 * behaviour: replaced and removed values, boxed text keys, null keys and values, views, equality
 * and hash, entries that read and write through their map, walks that stop early, Hashtable's
 * snapshot enumerations and its use from several threads. The kinds table runs one body against
 * all three maps, skipping or branching where their behaviour differs, and pairs collects a map's
 * entries in the order forEachEntry gives them.
 */
#include <gtest/gtest.h>

#include <thread>

#include "TestObjects.h"
#include "support/Deadlocks.h"

using namespace collection_test;
using kit::kithelper::IllegalStateException;
using kit::kithelper::NullPointerException;

namespace {

// The three maps side by side, for the behaviour they share.
struct MapKind {
    const char* name;
    std::function<Ref<Map>()> make;
};

// One factory per map type, each returning the map behind a Map Ref.
const MapKind kinds[] = {
    {"HashMap", [] { return Ref<Map>(make<HashMap>()); }},
    {"TreeMap", [] { return Ref<Map>(make<TreeMap>()); }},
    {"Hashtable", [] { return Ref<Map>(make<Hashtable>()); }},
};

std::vector<std::pair<int, int>> pairs(const Map& m) {
    std::vector<std::pair<int, int>> out;
    // The visitor returns 0 so the walk goes on to the end.
    m.forEachEntry([&](const Ref<Object>& k, const Ref<Object>& v) {
        out.emplace_back(value(k), value(v));
        return 0;
    });
    return out;
}

}  // namespace

TEST(Maps, EqualKeysFindTheSamePair) {
    for (const MapKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        Ref<Map> m = kind.make();
        // The first put finds no old pair and returns null.
        EXPECT_EQ(m->put(num(1), num(10)), nullptr);
        EXPECT_EQ(value(m->put(num(1), num(11))), 10);  // a distinct but equal key
        EXPECT_EQ(m->size(), 1);
        EXPECT_FALSE(m->isEmpty());
        if (std::string(kind.name) == "TreeMap") {
            EXPECT_EQ(pairs(*m), (std::vector<std::pair<int, int>>{{1, 11}}));  // its get is not implemented
        } else {
            EXPECT_EQ(value(m->get(num(1))), 11);
            EXPECT_EQ(m->get(num(2)), nullptr);
        }
        EXPECT_TRUE(m->containsKey(num(1)));
        EXPECT_FALSE(m->containsKey(num(2)));
        EXPECT_TRUE(m->containsValue(num(11)));
        // The replaced 10 is gone; only the current value counts.
        EXPECT_FALSE(m->containsValue(num(10)));
        m->clear();
        EXPECT_TRUE(m->isEmpty());
    }
}

TEST(Maps, RemoveReturnsTheValue) {
    for (const MapKind& kind : kinds) {
        if (std::string(kind.name) == "Hashtable") continue;  // its remove is not implemented
        SCOPED_TRACE(kind.name);
        Ref<Map> m = kind.make();
        m->put(num(1), num(10));
        m->put(num(2), num(20));
        EXPECT_EQ(value(m->remove(num(1))), 10);
        EXPECT_FALSE(m->containsKey(num(1)));
        // A second removal of the same key finds nothing and returns null.
        EXPECT_EQ(m->remove(num(1)), nullptr);
        EXPECT_EQ(m->size(), 1);
    }
}

TEST(Maps, TextKeysAndValuesAreBoxed) {
    auto h = make<HashMap>();
    h->putStrings("k", "v");
    h->putStringKey("n", num(5));
    h->putStringValue(num(1), "one");
    // Boxed texts hash and compare by their text.
    EXPECT_EQ(utils::unboxString(h->getString("k")), "v");
    // The looked-up value equals a new box with the same text.
    EXPECT_TRUE(h->getString("k")->opEquals(utils::boxString("v").get()));
    EXPECT_TRUE(h->containsKeyString("n"));
    // removeString boxes the key and returns the removed value.
    EXPECT_EQ(value(h->removeString("n")), 5);
    EXPECT_EQ(utils::unboxString(h->get(num(1))), "one");

    // A sorted map orders boxed texts by identity: a new box is a new key.
    auto t = make<TreeMap>();
    t->putStrings("k", "v");
    EXPECT_EQ(t->size(), 1);
    EXPECT_FALSE(t->containsKeyString("k"));
    EXPECT_EQ(t->removeString("k"), nullptr);
    auto u = make<TreeMap>();
    u->putStringValue(num(1), "one");
    // A TreeMap stores and returns the boxed value; only boxed keys are matched by identity there.
    EXPECT_EQ(utils::unboxString(u->values()->toArray().at(0)), "one");
}

TEST(HashMap, NullKeysAndValues) {
    auto m = make<HashMap>();
    m->put(nullptr, num(1));
    m->put(num(2), nullptr);
    // A null key is stored and found like any other.
    EXPECT_EQ(value(m->get(nullptr)), 1);
    EXPECT_TRUE(m->containsKey(num(2)));
    EXPECT_TRUE(m->containsValue(nullptr));
    // The stored null comes back from put, and value reads it as -1.
    EXPECT_EQ(value(m->put(num(2), num(3))), -1);  // the stored null comes back
    EXPECT_EQ(value(m->get(num(2))), 3);
}

TEST(HashMap, IntegerKeys) {
    // The system keys its tables with boxed ints: equal values find each other.
    auto m = make<HashMap>();
    m->put(make<Integer>(7), num(70));
    EXPECT_EQ(value(m->get(make<Integer>(7))), 70);
    EXPECT_FALSE(m->containsKey(make<Integer>(8)));
    // A Long of the same number is not equal to the Integer key.
    EXPECT_FALSE(m->containsKey(make<kit::kithelper::Long>(7)));
}

TEST(HashMap, CollectionViews) {
    auto m = make<HashMap>(16);
    Ref<Collection> none = m->values();
    EXPECT_TRUE(none->isEmpty());
    // The values view of an empty map is an ArrayList.
    EXPECT_NE(dynamic_cast<ArrayList*>(none.get()), nullptr);

    m->put(num(1), num(10));
    m->put(num(2), num(20));
    Ref<Set> keys = m->keySet();
    EXPECT_EQ(keys->size(), 2);
    EXPECT_TRUE(keys->contains(num(2)));
    Ref<Collection> vals = m->values();
    EXPECT_EQ(vals->size(), 2);
    EXPECT_TRUE(vals->contains(num(20)));
    Ref<Set> entries = m->entrySet();
    EXPECT_EQ(entries->size(), 2);
    // An entry bound to m and key 1 is found in m's own entry set.
    EXPECT_TRUE(entries->contains(make<MapEntry>(Ref<Map>(m), num(1))));
}

TEST(HashMap, EqualityNeedsAHashMapWithTheSamePairs) {
    auto a = make<HashMap>(), b = make<HashMap>();
    auto t = make<TreeMap>();
    for (int i = 1; i <= 3; ++i) {
        a->put(num(i), num(i * 10));
        b->put(num(4 - i), num((4 - i) * 10));
        t->put(num(i), num(i * 10));
    }
    EXPECT_TRUE(a->opEquals(b.get()));
    // The same pairs in a TreeMap do not count: equality needs a HashMap.
    EXPECT_FALSE(a->opEquals(t.get()));
    b->put(num(3), num(31));
    EXPECT_FALSE(a->opEquals(b.get()));
    b->put(num(3), num(30));
    b->remove(num(3));
    // b is now {1:10, 2:20, 4:30}: same size and same values, but key 4 replaces 3, so the maps
    // differ.
    b->put(num(4), num(30));
    EXPECT_FALSE(a->opEquals(b.get()));

    // Same size, one null value under a key the other map lacks.
    auto c = make<HashMap>(), d = make<HashMap>();
    c->put(num(1), nullptr);
    d->put(num(2), nullptr);
    // A lookup of key 2 in c also gives null, so equality must check that the key is present, not
    // just compare values.
    EXPECT_FALSE(c->opEquals(d.get()));
}

TEST(HashMap, PutAllAndWalks) {
    auto t = make<TreeMap>();
    for (int i = 1; i <= 4; ++i) t->put(num(i), num(i * 10));
    auto m = make<HashMap>();
    m->put(num(1), num(0));
    // The TreeMap's 1:10 replaces the existing 1:0, so the size stays 4 rather than 5.
    m->putAll(t);
    EXPECT_EQ(m->size(), 4);
    EXPECT_EQ(value(m->get(num(1))), 10);
    EXPECT_THROW(m->putAll(nullptr), NullPointerException);

    int seen = 0;
    // A walk stops at the first visitor result that is not zero and returns it: here the second
    // value returns 7.
    EXPECT_EQ(m->forEachValue([&](const Ref<Object>&) { return ++seen == 2 ? 7 : 0; }), 7);
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(m->forEachEntry([](const Ref<Object>&, const Ref<Object>&) { return 0; }), 0);

    // A visitor that changes the map's structure stops the walk.
    EXPECT_THROW(m->forEachEntry([&](const Ref<Object>& k, const Ref<Object>&) {
        m->remove(k);
        return 0;
    }),
                 IllegalStateException);
    // Replacing a value is no structural change.
    EXPECT_EQ(m->forEachEntry([&](const Ref<Object>& k, const Ref<Object>&) {
        m->put(k, num(0));
        return 0;
    }),
              0);
}

TEST(MapEntry, ReadsAndWritesThroughItsMap) {
    auto m = make<HashMap>();
    m->put(num(1), num(10));
    Ref<Set> entries = m->entrySet();
    Ref<Iterator> it = entries->iterator();
    ASSERT_TRUE(it->hasNext());
    // cast gives the entry behind the iterator's object, and an empty Ref if it is not an entry.
    auto entry = cast<Map::Entry>(it->next());
    ASSERT_TRUE(entry);
    EXPECT_EQ(value(entry->getKey()), 1);

    m->put(num(1), num(11));
    // The entry reads its value through the map, so a later put shows.
    EXPECT_EQ(value(entry->getValue()), 11);
    EXPECT_EQ(value(entry->setValue(num(12))), 11);
    EXPECT_EQ(value(m->get(num(1))), 12);
    // Traced: the entry hash is the key hash XOR the value hash, 1 ^ 12 = 13.
    EXPECT_EQ(entry->toHash(), 1u ^ 12u);

    m->remove(num(1));
    // After removal the map has no value for the key, so the entry reads null.
    EXPECT_EQ(entry->getValue(), nullptr);
    entry->setValue(num(13));  // puts the pair back
    EXPECT_EQ(value(m->get(num(1))), 13);

    auto other = make<HashMap>();
    other->put(num(1), num(13));
    // Entries compare by key and by the value each reads from its own map: 13 against 13.
    EXPECT_TRUE(entry->opEquals(make<MapEntry>(Ref<Map>(other), num(1)).get()));
    other->put(num(1), num(14));
    EXPECT_FALSE(entry->opEquals(make<MapEntry>(Ref<Map>(other), num(1)).get()));
    // A non-entry is never equal.
    EXPECT_FALSE(entry->opEquals(num(1).get()));
}

// Everything that reads or writes the value of an entry without a map raises
// the null-argument error; its key is still there.
TEST(MapEntry, WithoutAMapItsValueRaises) {
    // Built with no map: only the key is stored in the entry.
    auto entry = make<MapEntry>(Ref<Map>(), num(1));
    EXPECT_EQ(value(entry->getKey()), 1);
    EXPECT_THROW(entry->getValue(), NullPointerException);
    EXPECT_THROW(entry->setValue(num(2)), NullPointerException);
    EXPECT_THROW(entry->toHash(), NullPointerException);
    auto other = make<HashMap>();
    other->put(num(1), num(2));
    EXPECT_THROW(entry->opEquals(make<MapEntry>(Ref<Map>(other), num(1)).get()), NullPointerException);
    EXPECT_FALSE(entry->opEquals(num(1).get())) << "not an entry: nothing to read";
}

TEST(TreeMap, OrderedByKey) {
    auto m = make<TreeMap>();
    for (int k : {2, 3, 1}) m->put(num(k), num(k * 10));
    EXPECT_EQ(value(m->firstKey()), 1);
    EXPECT_EQ(value(m->lastKey()), 3);
    EXPECT_EQ(pairs(*m), (std::vector<std::pair<int, int>>{{1, 10}, {2, 20}, {3, 30}}));
    EXPECT_EQ(values(m->values()->toArray()), (std::vector<int>{10, 20, 30}));
    // The key set walks keys in order, not values.
    EXPECT_EQ(walked(*m->keySet()), (std::vector<int>{1, 2, 3}));  // keys, not values
    EXPECT_EQ(walked(*m->entrySet()).size(), 3u);

    std::vector<int> vals;
    EXPECT_EQ(m->forEachValue([&](const Ref<Object>& v) {
        vals.push_back(value(v));
        // Returning 2 after the second value stops the walk, and 2 becomes forEachValue's result.
        return vals.size() == 2 ? 2 : 0;
    }),
              2);
    EXPECT_EQ(vals, (std::vector<int>{10, 20}));
}

TEST(TreeMap, FirstAndLastKeyOfNothing) {
    auto m = make<TreeMap>();
    try {
        m->firstKey();
        ADD_FAILURE();
    } catch (const NoSuchElementException& e) {
        // The empty-map error names the method that raised it.
        EXPECT_EQ(e.msg, "TreeMap.firstKey");
    }
    try {
        m->lastKey();
        ADD_FAILURE();
    } catch (const NoSuchElementException& e) {
        EXPECT_EQ(e.msg, "TreeMap.lastKey");
    }
}

TEST(TreeMap, NullKeyComesFirst) {
    auto m = make<TreeMap>();
    m->put(num(1), num(1));
    m->put(nullptr, num(0));
    // The null key sorts before every other key.
    EXPECT_EQ(m->firstKey(), nullptr);
    // value reads the null key as -1.
    EXPECT_EQ(pairs(*m), (std::vector<std::pair<int, int>>{{-1, 0}, {1, 1}}));
}

TEST(TreeMap, EqualityAndHash) {
    auto a = make<TreeMap>(), b = make<TreeMap>();
    // An empty TreeMap hashes to 0, unlike the 1 of an empty ArrayList.
    EXPECT_EQ(a->toHash(), 0u);
    for (int k : {1, 2}) {
        a->put(num(k), num(k * 10));
        b->put(num(3 - k), num((3 - k) * 10));
    }
    EXPECT_TRUE(a->opEquals(b.get()));
    auto h = make<HashMap>();
    h->putAll(a);
    // A HashMap with the same pairs still differs: equality needs a TreeMap.
    EXPECT_FALSE(a->opEquals(h.get()));
    b->put(num(2), num(21));
    EXPECT_FALSE(a->opEquals(b.get()));
}

TEST(TreeMap, PutAllUsesPut) {
    auto h = make<HashMap>();
    h->put(num(2), num(20));
    h->put(num(1), num(10));
    auto t = make<TreeMap>();
    t->putAll(h);
    // Pairs put in any order come out sorted by key.
    EXPECT_EQ(pairs(*t), (std::vector<std::pair<int, int>>{{1, 10}, {2, 20}}));
    EXPECT_THROW(t->putAll(nullptr), NullPointerException);
}

TEST(Hashtable, KeysMatchByHashAndOrder) {
    auto t = make<Hashtable>();
    t->put(num(1), num(10));
    EXPECT_TRUE(t->containsKey(num(1)));  // Num orders by value
    // A boxed text keeps the identity order: only the very same box matches.
    Ref<Object> box = utils::boxString("k");
    t->put(box, num(2));
    EXPECT_TRUE(t->containsKey(box));
    // containsKeyString boxes the text anew, and the new box is a different key under identity
    // order.
    EXPECT_FALSE(t->containsKeyString("k"));
    EXPECT_EQ(t->getString("k"), nullptr);
    EXPECT_EQ(t->size(), 2);
}

TEST(Hashtable, EnumerationsSeeASnapshot) {
    auto t = make<Hashtable>();
    t->put(num(1), num(10));
    // Both enumerations are taken before the second put, so neither sees key 2.
    Ref<Enumeration> keys = t->keys();
    Ref<Enumeration> elements = t->elements();
    t->put(num(2), num(20));
    ASSERT_TRUE(keys->hasMoreElements());
    EXPECT_EQ(value(keys->nextElement()), 1);
    EXPECT_FALSE(keys->hasMoreElements());
    EXPECT_THROW(keys->nextElement(), NoSuchElementException);
    EXPECT_EQ(value(elements->nextElement()), 10);
    EXPECT_FALSE(elements->hasMoreElements());

    int total = 0;
    // A fresh enumeration sees both values: 10 + 20 = 30.
    for (Ref<Enumeration> e = t->elements(); e->hasMoreElements();) total += value(e->nextElement());
    EXPECT_EQ(total, 30);
}

// The table lets its entries go after its lock: a value's destructor may wait
// for another thread that uses the table.
TEST(Hashtable, AValueThatGoesMayWaitForAThreadThatUsesTheTable) {
    struct WaitsForAReader : Object {
        explicit WaitsForAReader(Hashtable* t) : table(t) {}
        ~WaitsForAReader() override {
            // The destructor waits for another thread that calls size; if the table freed entries
            // while holding its lock, that size call would block and clear would never return.
            std::thread([this] { (void)table->size(); }).join();
        }
        Hashtable* table;  // non-owning: the test holds it
    };
    auto t = make<Hashtable>();
    t->put(num(1), make<WaitsForAReader>(t.get()));
    t->put(num(2), num(20));
    // The test expects clear to return and leave the table empty.
    qltest::finishes("clear", [&] { t->clear(); });
    EXPECT_EQ(t->size(), 0);
}

TEST(Hashtable, ThreadsShareOneTable) {
    auto t = make<Hashtable>();
    std::vector<std::thread> threads;
    for (int n = 0; n < 4; ++n) {
        // Keys n*1000+i cannot collide across threads because i stays below 1000, so four threads
        // of 500 puts give 2000 keys.
        threads.emplace_back([t, n] {
            for (int i = 0; i < 500; ++i) {
                t->put(num(n * 1000 + i), num(i));
                t->containsKeyString("x");
                t->keys();
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(t->size(), 2000);
    EXPECT_TRUE(t->containsValue(num(499)));
}
