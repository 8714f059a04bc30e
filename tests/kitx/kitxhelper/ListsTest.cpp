/*
 * Exercises ArrayList, LinkedList and Vector: construction, positional edits and their bounds,
 * equality and hashing, searches by equality including null, copying out through toArray and
 * toArrayInto, live iteration, and Vector's growth. The arrayList helper turns a negative number
 * into a null element, linkedList boxes every value, and values reads a null back as -1, as the
 * expectations show.
 */
#include <gtest/gtest.h>

#include "TestObjects.h"

using namespace collection_test;
using kit::kithelper::IllegalArgumentException;
using kit::kithelper::IndexOutOfBoundsException;
using kit::kithelper::NullPointerException;

namespace {

Ref<ArrayList> arrayList(std::initializer_list<int> vs) {
    auto l = make<ArrayList>();
    // A negative value stands for a null element, so arrayList({7, -1}) holds 7 and null.
    for (int v : vs) l->add(v < 0 ? nullptr : num(v));
    return l;
}

Ref<LinkedList> linkedList(std::initializer_list<int> vs) {
    auto l = make<LinkedList>();
    for (int v : vs) l->add(num(v));
    return l;
}

}  // namespace

TEST(ArrayList, CapacityOnlyReservesRoom) {
    // The argument sets room only: the list starts empty, and a negative capacity is refused.
    auto l = make<ArrayList>(10);
    EXPECT_EQ(l->size(), 0);
    EXPECT_TRUE(l->isEmpty());
    EXPECT_THROW(make<ArrayList>(-1), IllegalArgumentException);
}

TEST(ArrayList, PositionalEditsMoveTheTail) {
    auto l = arrayList({1, 2, 3});
    // Traced: addAt(1, 9) shifts 2 and 3 right, giving [1 9 2 3]; addAt(4, 7) then appends.
    l->addAt(1, num(9));  // [1 9 2 3]
    l->addAt(4, num(7));  // index = size appends
    EXPECT_EQ(values(l->toArray()), (std::vector<int>{1, 9, 2, 3, 7}));
    EXPECT_EQ(value(l->removeAt(0)), 1);
    // set returns the old element: after removeAt(0) the list is [9 2 3 7], so index 1 held 2.
    EXPECT_EQ(value(l->set(1, num(5))), 2);
    EXPECT_EQ(values(l->toArray()), (std::vector<int>{9, 5, 3, 7}));
    l->clear();
    EXPECT_TRUE(l->isEmpty());
}

TEST(ArrayList, IndexesOutsideTheListAreRejected) {
    auto l = arrayList({1, 2});
    struct Case {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"get(-1)", [&] { l->get(-1); }},
        {"get(size)", [&] { l->get(2); }},
        {"set(size)", [&] { l->set(2, num(0)); }},
        {"removeAt(-1)", [&] { l->removeAt(-1); }},
        {"removeAt(size)", [&] { l->removeAt(2); }},
        {"addAt(size+1)", [&] { l->addAt(3, num(0)); }},
        {"addAt(-1)", [&] { l->addAt(-1, num(0)); }},
    };
    // Each bad index must throw without touching the list, as the check after the loop shows.
    for (auto& c : cases) EXPECT_THROW(c.call(), IndexOutOfBoundsException) << c.what;
    EXPECT_EQ(values(l->toArray()), (std::vector<int>{1, 2}));
}

TEST(ArrayList, ToArrayIntoFillsALongEnoughArray) {
    auto l = arrayList({1, 2});
    ObjectArray exact{num(8), num(8)};
    // An array exactly as long as the list is filled and returned.
    EXPECT_EQ(values(l->toArrayInto(exact)), (std::vector<int>{1, 2}));
    EXPECT_EQ(values(exact), (std::vector<int>{1, 2}));

    ObjectArray longer{num(8), num(8), num(8), num(8)};
    ObjectArray r = l->toArrayInto(longer);
    EXPECT_EQ(r.size(), 4u);  // the whole array comes back
    EXPECT_EQ(values(longer), (std::vector<int>{1, 2, -1, 8}));  // null marker after the last
    EXPECT_EQ(longer[2], nullptr);

    ObjectArray shorter{num(8)};
    EXPECT_EQ(values(l->toArrayInto(shorter)), (std::vector<int>{1, 2}));
    // A shorter array is left alone and a new array holding the elements comes back.
    EXPECT_EQ(values(shorter), (std::vector<int>{8}));  // left alone
}

TEST(ArrayList, EqualityIsElementwiseAndOnlyBetweenArrayLists) {
    auto a = num(1);
    auto l1 = make<ArrayList>(), l2 = make<ArrayList>();
    for (auto& l : {l1, l2}) {
        l->add(a);
        l->add(nullptr);
    }
    // Equal lists need elementwise equality at every index, with null matching null.
    EXPECT_TRUE(l1->opEquals(l2.get()));
    EXPECT_FALSE(arrayList({1, 2})->opEquals(arrayList({1, -1}).get()));
    EXPECT_FALSE(arrayList({1, 2})->opEquals(arrayList({1, 2, 3}).get()));
    // The same elements in a LinkedList still give false.
    EXPECT_FALSE(arrayList({1, 2})->opEquals(linkedList({1, 2}).get()));
}

TEST(ArrayList, HashFollowsTheListFormula) {
    EXPECT_EQ(make<ArrayList>()->toHash(), 1u);
    EXPECT_EQ(arrayList({-1})->toHash(), 31u);  // [null]
    // Traced: the hash starts at 1, each element gives h*31 + its hash, and a null adds 0. For [2
    // 3] that is (1*31+2)*31+3 = 1026; for [null] it is 31.
    EXPECT_EQ(arrayList({2, 3})->toHash(), (31u + 2) * 31 + 3);
    EXPECT_EQ(arrayList({2, 3})->toHash(), arrayList({2, 3})->toHash());
}

TEST(ArrayList, SearchAndRemoveByEquality) {
    auto l = arrayList({4, 5, 4});
    EXPECT_FALSE(l->remove(num(6)));
    EXPECT_EQ(l->size(), 3);
    // Only the first 4 goes; the later one stays.
    EXPECT_TRUE(l->remove(num(4)));  // the first one only
    EXPECT_EQ(values(l->toArray()), (std::vector<int>{5, 4}));

    auto m = arrayList({7, -1, 8, -1});
    // A null probe matches null slots: index 1 from the front, 3 from the back.
    EXPECT_EQ(m->indexOf(nullptr), 1);
    EXPECT_EQ(m->lastIndexOf(nullptr), 3);
    EXPECT_EQ(m->indexOf(num(8)), 2);
    EXPECT_EQ(m->indexOf(num(9)), -1);
    EXPECT_TRUE(m->contains(nullptr));
    EXPECT_FALSE(arrayList({7})->contains(nullptr));
    // The first null goes, so the list is [7 8 null].
    EXPECT_TRUE(m->remove(nullptr));
    EXPECT_EQ(values(m->toArray()), (std::vector<int>{7, 8, -1}));
}

TEST(ArrayList, TextVariantsBoxTheirText) {
    auto l = make<ArrayList>();
    l->addString("abc");
    EXPECT_TRUE(l->containsString("abc"));
    EXPECT_FALSE(l->containsString("abd"));
    EXPECT_EQ(utils::unboxString(l->get(0)), "abc");
    EXPECT_TRUE(l->removeString("abc"));
    EXPECT_TRUE(l->isEmpty());
}

TEST(ArrayList, IteratorReadsTheLiveList) {
    auto l = arrayList({1, 2});
    Ref<Iterator> it = l->iterator();
    EXPECT_EQ(value(it->next()), 1);
    l->add(num(3));
    // Traced: after next() returned 1 the iterator sits at index 1; the add and the removal make
    // the list [2 3], so index 1 now holds 3 and 2 is skipped.
    l->removeAt(0);  // [2 3]: 3 moves under the iterator
    std::vector<int> rest;
    while (it->hasNext()) rest.push_back(value(it->next()));
    EXPECT_EQ(rest, (std::vector<int>{3}));
    EXPECT_THROW(it->next(), NoSuchElementException);
}

TEST(ArrayList, MustBeOwnedToHandOutIterators) {
    ArrayList onStack;
    // A list built on the stack, outside any Ref, cannot hand out an iterator.
    EXPECT_THROW(onStack.iterator(), kit::kithelper::IllegalStateException);
}

TEST(LinkedList, IndexOperations) {
    auto l = linkedList({2, 3});
    l->addAt(0, num(1));
    // Index 3 equals the size of [1 2 3] and appends 5; the next addAt(3, 4) then goes before 5.
    l->addAt(3, num(5));  // size: appends
    l->addAt(3, num(4));
    l->addFirst(num(0));
    l->addLast(num(6));
    EXPECT_EQ(values(l->toArray()), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(value(l->get(4)), 4);
    // getAtIndex reads the same positions as get.
    EXPECT_EQ(value(l->getAtIndex(6)), 6);
    EXPECT_EQ(value(l->getFirst()), 0);
    EXPECT_EQ(value(l->getLast()), 6);
}

TEST(LinkedList, OutOfRange) {
    auto empty = make<LinkedList>();
    auto l = linkedList({1, 2});
    struct Case {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"getFirst on empty", [&] { empty->getFirst(); }},
        {"getLast on empty", [&] { empty->getLast(); }},
        {"get(size)", [&] { l->get(2); }},
        {"get(-1)", [&] { l->get(-1); }},
        {"addAt(size+1)", [&] { l->addAt(3, num(0)); }},
        {"addAt(-1)", [&] { l->addAt(-1, num(0)); }},
    };
    for (auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what << " did not throw";
        } catch (const Exception& e) {
            // Every bound failure is expected to carry the same message, caught here as the base
            // Exception.
            EXPECT_EQ(e.msg, "out of range") << c.what;
        }
    }
    EXPECT_EQ(l->size(), 2);
}

TEST(LinkedList, EqualityGoesByTheArgument) {
    auto l = linkedList({1, 1, 2});
    EXPECT_TRUE(l->contains(num(2)));
    EXPECT_FALSE(l->contains(num(3)));
    // No null was ever stored, so a null probe finds nothing.
    EXPECT_FALSE(l->contains(nullptr));
    auto set = make<TreeSet>();
    set->add(num(2));
    set->add(num(1));
    EXPECT_TRUE(l->containsAll(set));
    set->add(num(3));
    EXPECT_FALSE(l->containsAll(set));
    // One 1 goes, the first.
    EXPECT_TRUE(l->remove(num(1)));
    EXPECT_EQ(values(l->toArray()), (std::vector<int>{1, 2}));
}

TEST(LinkedList, RemoveAllTakesOneOccurrencePerElement) {
    auto l = linkedList({7, 7});
    auto set = make<HashSet>();
    set->add(num(7));
    // Each element of the argument removes one occurrence, so a {7} set takes only one of the two
    // 7s.
    EXPECT_TRUE(l->removeAll(set));
    EXPECT_EQ(values(l->toArray()), (std::vector<int>{7}));
    EXPECT_FALSE(l->removeAll(make<HashSet>()));
    EXPECT_THROW(l->removeAll(nullptr), NullPointerException);
}

TEST(LinkedList, FromCollection) {
    auto set = make<TreeSet>();
    for (int v : {3, 1, 2}) set->add(num(v));
    // The new list takes the TreeSet's sorted order, not insertion order.
    auto l = make<LinkedList>(Ref<Collection>(set));
    EXPECT_EQ(values(l->toArray()), (std::vector<int>{1, 2, 3}));
    // A null source collection is refused.
    EXPECT_THROW(make<LinkedList>(Ref<Collection>()), NullPointerException);
    // addAll appends a second copy, so the list holds six elements.
    EXPECT_TRUE(l->addAll(set));
    EXPECT_EQ(l->size(), 6);
}

TEST(LinkedList, ToArrayInto) {
    ObjectArray a{num(8), num(8), num(8)};
    // An empty list returns an empty array and leaves the argument alone.
    EXPECT_TRUE(make<LinkedList>()->toArrayInto(a).empty());
    EXPECT_EQ(values(a), (std::vector<int>{8, 8, 8}));

    auto l = linkedList({1, 2});
    // Unlike ArrayList, the rest of the array keeps its old contents after the copied elements.
    EXPECT_EQ(values(l->toArrayInto(a)), (std::vector<int>{1, 2}));  // no null marker
    EXPECT_EQ(values(a), (std::vector<int>{1, 2, 8}));
    ObjectArray shorter;
    // An array too short for the elements gives a new array holding them.
    EXPECT_EQ(values(l->toArrayInto(shorter)), (std::vector<int>{1, 2}));
}

TEST(Vector, GrowsByItsStepBeforeTheLastSlotFills) {
    auto v = make<Vector>();
    // A fresh Vector has no buffer; the first add allocates 32 slots.
    EXPECT_EQ(v->capacity(), 0);
    v->add(num(0));
    EXPECT_EQ(v->capacity(), 32);
    for (int i = 1; i < 31; ++i) v->addElement(num(i));
    EXPECT_EQ(v->size(), 31);
    EXPECT_EQ(v->capacity(), 32);
    // Traced: 31 elements fit in 32 slots; adding the 32nd would fill the last slot, so this add
    // grows capacity by 32 to 64.
    v->add(num(31));  // the 32nd element
    EXPECT_EQ(v->capacity(), 64);
    EXPECT_EQ(value(v->get(31)), 31);
    EXPECT_EQ(value(v->elementAt(0)), 0);
    EXPECT_EQ(v->toArray().size(), 32u);

    v->clear();
    EXPECT_TRUE(v->isEmpty());
    // clear empties the Vector but keeps its buffer.
    EXPECT_EQ(v->capacity(), 64);
}

TEST(Vector, IndexesOutsideTheElementsRaise) {
    auto v = make<Vector>();
    v->addString("a");
    // 31 lies inside the capacity of 32 but past the one element, so bounds go by size and not by
    // capacity.
    for (int i : {-1, 1, 31}) {
        try {
            v->get(i);
            ADD_FAILURE() << i;
        } catch (const ArrayBoundsException& e) {
            EXPECT_EQ(e.msg, "Array index out of bounds");
        }
    }
    EXPECT_THROW(v->elementAt(1), ArrayBoundsException);
}
