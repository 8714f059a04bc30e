// The element-to-item table: growth, replacement of keys, comparers, order of
// the text form and the failures of bad arguments.
#include <gtest/gtest.h>

#include <stdexcept>

#include "Elements.h"
#include "kit/kithelper/exceptions.h"
#include "kitx/ui/viewers/CustomHashtable.h"

namespace viewers_test {
namespace {

using kitx::ui::viewers::CustomHashtable;

TEST(CustomHashtable, GrowsByDoublingAtThreeQuarters) {
    struct Case {
        int capacity, slots, threshold;
    };
    for (Case c : {Case{13, 13, 9}, Case{26, 26, 19}, Case{1, 1, 0}, Case{0, 1, 0}}) {
        CustomHashtable t(c.capacity);
        EXPECT_EQ(t.slotCount(), c.slots) << c.capacity;
        EXPECT_EQ(t.threshold(), c.threshold) << c.capacity;
    }
    CustomHashtable t(0);
    t.put(el("a"), el("1"));
    EXPECT_EQ(t.slotCount(), 2);
    EXPECT_EQ(t.threshold(), 1);
    t.put(el("b"), el("2"));
    EXPECT_EQ(t.slotCount(), 4);
    for (int i = 0; i < 100; ++i) t.put(el("k" + std::to_string(i)), el(std::to_string(i)));
    EXPECT_EQ(t.size(), 102);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(t.get(el("k" + std::to_string(i)).get())->toString(), std::to_string(i));
    EXPECT_THROW(CustomHashtable(-1), kit::kithelper::IllegalArgumentException);
}

TEST(CustomHashtable, PutReplacesKeyObjectAndValue) {
    CustomHashtable t;
    Ref<Object> k1 = el("a"), k2 = el("a");
    EXPECT_FALSE(t.put(k1, el("1")));
    EXPECT_EQ(t.put(k2, el("2"))->toString(), "1");
    EXPECT_EQ(t.size(), 1);
    EXPECT_EQ(t.keys()->nextElement().get(), k2.get());
    EXPECT_EQ(t.remove(k1.get())->toString(), "2");
    EXPECT_EQ(t.size(), 0);
    EXPECT_FALSE(t.remove(k1.get()));
    EXPECT_THROW(t.put(nullptr, el("x")), kit::kithelper::NullPointerException);
    EXPECT_THROW(t.put(el("x"), nullptr), kit::kithelper::NullPointerException);
    EXPECT_EQ(t.size(), 0);
}

TEST(CustomHashtable, ComparerJoinsDistinctKeysAndCopyRehashes) {
    CustomHashtable plain;
    plain.put(el("Doc"), el("1"));
    plain.put(el("doc"), el("2"));
    EXPECT_EQ(plain.size(), 2);
    CustomHashtable folded(plain, make<CaseInsensitive>());
    EXPECT_EQ(folded.size(), 1);
    EXPECT_TRUE(folded.get(el("DOC").get()));
    EXPECT_TRUE(folded.containsKey(el("dOc").get()));
}

TEST(CustomHashtable, TextFormWalksSlotsFromTheHighest) {
    CustomHashtable t;
    EXPECT_EQ(t.toString(), "{}");
    t.put(make<Named>("a", 0, 1), el("1"));
    t.put(make<Named>("b", 0, 2), el("2"));
    EXPECT_EQ(t.toString(), "{b=2, a=1}");
}

TEST(CustomHashtable, EnumeratorsWalkUpwardFromTheFirstUsedSlot) {
    using kitx::kitxhelper::NoSuchElementException;
    CustomHashtable t;
    auto empty = t.keys();
    EXPECT_EQ(empty.get(), t.elements().get());  // the one shared empty enumerator
    EXPECT_FALSE(empty->hasMoreElements());
    EXPECT_THROW(empty->nextElement(), NoSuchElementException);
    t.put(make<Named>("c", 0, 5), el("3"));
    t.put(make<Named>("a", 0, 1), el("1"));
    t.put(make<Named>("b", 0, 1), el("2"));  // same slot as a: head of its chain
    auto keys = t.keys();
    std::string order;
    while (keys->hasMoreElements()) order += keys->nextElement()->toString();
    EXPECT_EQ(order, "bac");
    EXPECT_THROW(keys->nextElement(), NoSuchElementException);
    auto values = t.elements();
    EXPECT_EQ(values->nextElement()->toString(), "2");
    EXPECT_TRUE(t.remove(make<Named>("c", 0, 5).get()));  // the enumerator keeps what it was made with
    values->nextElement();
    EXPECT_EQ(values->nextElement()->toString(), "3");
    EXPECT_FALSE(values->hasMoreElements());
}

// A comparer is user code: one whose hash or equality throws part-way through
// a put (in the probe, in the growth, in the new slot) leaves every entry in
// place and the count true; the next put goes on as usual.
TEST(CustomHashtable, AThrowingComparerLosesNoEntry) {
    class Failing : public kitx::ui::viewers::IElementComparer {
    public:
        bool equals(const Object* a, const Object* b) const override {
            if (++calls == failAt) throw std::runtime_error("equals");
            return a->opEquals(b);
        }
        uint32_t hashCode(const Object* e) const override {
            if (++calls == failAt) throw std::runtime_error("hashCode");
            return e->toHash();
        }
        mutable int calls = 0;
        int failAt = -1;
    };
    // Nine entries fill 13 slots to the threshold; the tenth put grows the
    // table. Failing at each of the comparer calls that put makes covers
    // every point it can stop at: the probe, the growth, the new slot.
    const auto filled = [](const Ref<Failing>& comparer) {
        auto t = make<CustomHashtable>(13, comparer);
        for (int i = 0; i < 9; ++i) t->put(el("k" + std::to_string(i)), el(std::to_string(i)));
        comparer->calls = 0;
        return t;
    };
    auto counter = make<Failing>();
    filled(counter)->put(el("new"), el("9"));
    const int calls = counter->calls;
    ASSERT_GT(calls, 10);  // the growth hashed every entry again
    for (int failAt = 1; failAt <= calls; ++failAt) {
        SCOPED_TRACE(failAt);
        auto comparer = make<Failing>();
        Ref<CustomHashtable> table = filled(comparer);
        CustomHashtable& t = *table;
        comparer->failAt = failAt;
        EXPECT_THROW(t.put(el("new"), el("9")), std::runtime_error);
        comparer->failAt = -1;
        EXPECT_EQ(t.size(), 9);
        for (int i = 0; i < 9; ++i) {
            Ref<Object> found = t.get(el("k" + std::to_string(i)).get());
            EXPECT_EQ(found ? found->toString() : "(lost)", std::to_string(i));
        }
        EXPECT_FALSE(t.get(el("new").get()));
        t.put(el("new"), el("9"));
        EXPECT_EQ(t.size(), 10);
        EXPECT_EQ(t.get(el("new").get())->toString(), "9");
    }
}

}  // namespace
}  // namespace viewers_test
