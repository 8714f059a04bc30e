// Element code that the collections call (equality, hash, destructor) and
// that uses the very collection calling it.
#include <gtest/gtest.h>

#include <functional>

#include "TestObjects.h"

using namespace collection_test;
using kit::kithelper::IllegalStateException;

namespace {

// An element whose equality and hash run `act` first (e.g. empty a list).
class Meddler : public Object {
public:
    // equal is what opEquals answers once act has run; the default false lets a search keep
    // walking.
    explicit Meddler(std::function<void()> act, bool equal = false) : act(std::move(act)), equal(equal) {}
    bool opEquals(const Object*) const override {
        act();
        return equal;
    }
    // The fixed hash 5 keeps the list hash test's arithmetic simple.
    uint32_t toHash() const override {
        act();
        return 5;
    }
    std::function<void()> act;
    const bool equal;
};

// An element whose destructor runs `look`. Watchers of the same id are
// equal, so a removal can be asked with another one while the collection
// holds the last reference to the first.
class Watcher : public Object {
public:
    // The probe Watchers built for removals have no look, so their own destruction does nothing.
    explicit Watcher(int id, std::function<void()> look = {}) : id(id), look(std::move(look)) {}
    ~Watcher() override {
        if (look) look();
    }
    uint32_t toHash() const override { return static_cast<uint32_t>(id); }
    bool opEquals(const Object* o) const override {
        auto* w = dynamic_cast<const Watcher*>(o);
        return w && w->id == id;
    }
    int opCmp(const Object* o) const override {
        auto* w = dynamic_cast<const Watcher*>(o);
        // Non-Watchers sort before it, so a tree can order a Watcher among other keys.
        return !w ? -1 : (id < w->id ? -1 : (id > w->id ? 1 : 0));
    }
    const int id;
    std::function<void()> look;
};

// Every element of a list read through get, counted.
int readAll(const List& l) {
    int n = 0;
    for (int i = 0; i < l.size(); ++i) {
        l.get(i);
        ++n;
    }
    return n;
}

// Counts the elements a forEach walk visits.
int walkAll(const Collection& c) {
    int n = 0;
    c.forEach([&](const Ref<Object>&) {
        ++n;
        return 0;
    });
    return n;
}

}  // namespace

TEST(ArrayListCallout, SearchesSurviveAnEqualityThatEmptiesTheList) {
    struct Case {
        const char* what;
        std::function<void(ArrayList& l, const Ref<Object>& meddler)> search;
    } cases[] = {
        {"contains", [](ArrayList& l, const Ref<Object>& m) { EXPECT_FALSE(l.contains(m)); }},
        {"indexOf", [](ArrayList& l, const Ref<Object>&) { EXPECT_EQ(l.indexOf(num(9)), -1); }},
        {"lastIndexOf", [](ArrayList& l, const Ref<Object>&) { EXPECT_EQ(l.lastIndexOf(num(9)), -1); }},
        {"remove", [](ArrayList& l, const Ref<Object>&) { EXPECT_FALSE(l.remove(num(9))); }},
    };
    // Each case builds a fresh list [1 2 meddler 3]; when the search reaches the meddler, the list
    // is cleared mid-walk and the search must report not found instead of reading past the new
    // end.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto l = make<ArrayList>();
        ArrayList* raw = l.get();
        auto meddler = make<Meddler>([raw] { raw->clear(); });
        for (int v : {1, 2}) l->add(num(v));
        l->add(meddler);  // the searches from the end meet it first
        l->add(num(3));
        // contains uses the meddler itself as the probe; the other searches use 9, which matches
        // nothing, so they reach the meddler only while walking.
        c.search(*l, meddler);
        EXPECT_TRUE(l->isEmpty());
        l->add(num(4));  // still usable
        EXPECT_EQ(values(l->toArray()), (std::vector<int>{4}));
    }
}

TEST(ArrayListCallout, EqualityBetweenListsSurvivesAnElementThatEmptiesEither) {
    // The meddler claims equality, so the result can be false only if the shrinking list is
    // noticed and compared by its live size.
    for (bool own : {false, true}) {
        SCOPED_TRACE(own ? "empties its own list" : "empties the other list");
        auto mine = make<ArrayList>(), theirs = make<ArrayList>();
        ArrayList* emptied = own ? mine.get() : theirs.get();
        mine->add(make<Meddler>([emptied] { emptied->clear(); }, true));
        mine->add(num(2));
        theirs->add(num(1));
        theirs->add(num(2));
        EXPECT_FALSE(mine->opEquals(theirs.get()));
    }
}

TEST(ArrayListCallout, HashWalksTheLiveList) {
    auto l = make<ArrayList>();
    ArrayList* raw = l.get();
    l->add(make<Meddler>([raw] { raw->clear(); }));
    l->add(num(2));
    // Traced: the hash starts at 1, then 31*1+5 gives 36 for the meddler, whose act empties the
    // list, so the walk stops there.
    EXPECT_EQ(l->toHash(), 31u + 5);  // the second element is gone before its turn
}

TEST(LinkedListCallout, SearchesRefuseAnEqualityThatChangesTheList) {
    for (bool removing : {false, true}) {
        SCOPED_TRACE(removing ? "remove" : "contains");
        auto l = make<LinkedList>();
        for (int v : {1, 2, 3}) l->add(num(v));
        LinkedList* raw = l.get();
        auto meddler = make<Meddler>([raw] { raw->clear(); });
        // Unlike ArrayList, LinkedList raises IllegalStateException when a comparison changes the
        // list under it, though the clear still takes effect.
        EXPECT_THROW(removing ? l->remove(meddler) : l->contains(meddler), IllegalStateException);
        EXPECT_TRUE(l->isEmpty());
        l->add(num(4));
        EXPECT_EQ(values(l->toArray()), (std::vector<int>{4}));
    }
    // An equality that leaves the list alone is no change.
    auto l = make<LinkedList>();
    l->add(num(1));
    // A meddler with an empty act changes nothing, so contains just answers false.
    EXPECT_FALSE(l->contains(make<Meddler>([] {})));
}

// A clear or a removal lets its elements go once the collection is whole
// again: a destructor that reads the collection sees it without them.
TEST(CollectionCallout, WhatIsLetGoSeesTheCollectionWhole) {
    struct Case {
        const char* what;
        // Each case's destructor computes a value that is 0 only if the collection already looked
        // finished when the element went.
        std::function<void(int& seen)> run;  // seen: what the destructor counted
    } cases[] = {
        {"ArrayList.clear",
         [](int& seen) {
             auto l = make<ArrayList>();
             List* raw = l.get();
             for (int v : {1, 2}) l->add(num(v));
             // The Watcher's last owner is the list, so clear is what runs its destructor.
             l->add(make<Watcher>(7, [raw, &seen] { seen = readAll(*raw); }));
             l->add(num(3));
             l->clear();
         }},
        {"ArrayList.remove",
         [](int& seen) {
             auto l = make<ArrayList>();
             List* raw = l.get();
             // After the removal only 3 remains, so readAll gives 1 and seen is 0.
             l->add(make<Watcher>(7, [raw, &seen] { seen = readAll(*raw) - 1; }));
             l->add(num(3));
             // The probe is another Watcher with id 7, equal to the stored one, so the stored
             // one's last reference goes with the removal.
             EXPECT_TRUE(l->remove(make<Watcher>(7)));
         }},
        {"LinkedList.clear",
         [](int& seen) {
             auto l = make<LinkedList>();
             List* raw = l.get();
             l->add(num(1));
             l->add(make<Watcher>(7, [raw, &seen] { seen = readAll(*raw); }));
             l->add(num(3));
             l->clear();
         }},
        {"Vector.clear",
         [](int& seen) {
             auto v = make<Vector>();
             Vector* raw = v.get();
             v->add(make<Watcher>(7, [raw, &seen] {
                 // Adding 40 elements from inside the destructor makes the buffer grow during
                 // clear; seen is 0 only if clear had emptied the Vector before this.
                 for (int i = 0; i < 40; ++i) raw->add(num(i));  // grows the buffer
                 seen = raw->size() - 40;
             }));
             v->add(num(2));
             v->clear();
             // The 40 elements added by the destructor survive the clear that was under way.
             EXPECT_EQ(v->size(), 40);
         }},
        {"HashSet.clear",
         [](int& seen) {
             auto s = make<HashSet>();
             HashSet* raw = s.get();
             s->add(num(1));
             // Both the size and a walk must show an empty set.
             s->add(make<Watcher>(7, [raw, &seen] { seen = raw->size() + walkAll(*raw); }));
             s->clear();
         }},
        {"HashSet.remove",
         [](int& seen) {
             auto s = make<HashSet>();
             HashSet* raw = s.get();
             s->add(num(1));
             // After the removal the set holds 1, so size 1 plus walk 1 minus 2 gives 0.
             s->add(make<Watcher>(7, [raw, &seen] { seen = raw->size() + walkAll(*raw) - 2; }));
             EXPECT_TRUE(s->remove(make<Watcher>(7)));
         }},
        {"TreeSet.clear",
         [](int& seen) {
             auto s = make<TreeSet>();
             TreeSet* raw = s.get();
             s->add(num(1));
             s->add(make<Watcher>(7, [raw, &seen] { seen = walkAll(*raw); }));
             s->clear();
         }},
        {"HashMap.clear",
         [](int& seen) {
             auto m = make<HashMap>();
             HashMap* raw = m.get();
             m->put(num(1), num(1));
             // The Watcher is the key here, so the map frees a key.
             m->put(make<Watcher>(7, [raw, &seen] { seen = raw->size(); }), num(2));
             m->clear();
         }},
        {"HashMap.remove",
         [](int& seen) {
             auto m = make<HashMap>();
             HashMap* raw = m.get();
             m->put(num(1), num(1));
             m->put(make<Watcher>(7, [raw, &seen] { seen = raw->size() - 1; }), num(2));
             EXPECT_EQ(value(m->remove(make<Watcher>(7))), 2);
         }},
        {"TreeMap.clear",
         [](int& seen) {
             auto m = make<TreeMap>();
             TreeMap* raw = m.get();
             m->put(num(1), num(1));
             // Here the Watcher is a value, so the map frees a value rather than a key.
             m->put(num(2), make<Watcher>(7, [raw, &seen] { seen = raw->size(); }));
             m->clear();
         }},
    };
    for (auto& c : cases) {
        // Starts at -1 so that a case whose destructor never ran fails.
        int seen = -1;
        c.run(seen);
        EXPECT_EQ(seen, 0) << c.what;
    }
}
