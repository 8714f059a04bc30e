// Structured selections, tree paths and tree selections: equality, hashing,
// copies handed out, and the paths of an element shown under two parents.
#include <gtest/gtest.h>

#include "Elements.h"
#include "kitx/core/runtime/AssertionFailedException.h"
#include "kitx/kitxhelper/Collection.h"
#include "kitx/ui/viewers/SelectionChangedEvent.h"
#include "kitx/ui/viewers/StructuredSelection.h"
#include "kitx/ui/viewers/TreeSelection.h"

namespace viewers_test {
namespace {

using kitx::core::runtime::AssertionFailedException;
using kitx::ui::viewers::StructuredSelection;
using kitx::ui::viewers::TreePath;
using kitx::ui::viewers::TreeSelection;

// Copies the brace list into a vector and wraps it in a new TreePath, so each call yields its own
// path object.
Ref<TreePath> path(std::initializer_list<Ref<Object>> s) { return make<TreePath>(std::vector<Ref<Object>>(s)); }

TEST(StructuredSelection, EqualityIsOrderedAndEmptyIsShared) {
    Ref<Object> a = el("a"), b = el("b");
    StructuredSelection empty, fromEmptyList(std::vector<Ref<Object>>{});
    // A default selection and one built from an empty list compare equal, and both equal the
    // shared EMPTY() instance.
    EXPECT_TRUE(empty.opEquals(&fromEmptyList));
    EXPECT_TRUE(StructuredSelection::EMPTY()->opEquals(&empty));
    StructuredSelection one(a);
    EXPECT_FALSE(empty.opEquals(&one));
    StructuredSelection ab({a, b}), ab2({el("a"), el("b")}), ba({b, a});
    EXPECT_TRUE(ab.opEquals(&ab2));
    // Equality follows order: {a, b} equals a second {a, b} built from fresh elements, but not {b,
    // a}.
    EXPECT_FALSE(ab.opEquals(&ba));
    EXPECT_EQ(empty.toString(), "<empty selection>");
    EXPECT_EQ(ab.toString(), "[a, b]");
    // Two comparer objects, even of one kind: the elements' own equality.
    StructuredSelection upper({el("A")}, make<CaseInsensitive>()), lowerSel({el("a")}, make<CaseInsensitive>());
    // Each selection holds its own CaseInsensitive object, so the comparer is not used and "A"
    // differs from "a".
    EXPECT_FALSE(upper.opEquals(&lowerSel));
    auto shared = make<CaseInsensitive>();
    StructuredSelection s1({el("A")}, shared), s2({el("a")}, shared);
    // With one comparer object on both sides, "A" and "a" are equal and must hash alike.
    EXPECT_TRUE(s1.opEquals(&s2));
    EXPECT_EQ(s1.toHash(), s2.toHash());
    StructuredSelection plainUpper({el("A")});
    EXPECT_TRUE(s1.opEquals(&plainUpper)) << "one side without the comparer: the elements' own equality";
    EXPECT_EQ(s1.toHash(), plainUpper.toHash()) << "equal selections hash alike";
    // toArray hands out a copy: clearing it leaves the selection at two elements.
    auto copy = ab.toArray();
    copy.clear();
    EXPECT_EQ(ab.size(), 2);
    auto it = ba.iterator();
    std::string walked;
    while (it->hasNext()) walked += it->next()->toString();
    // The iterator walks elements in stored order, so {b, a} gives "ba".
    EXPECT_EQ(walked, "ba");
    EXPECT_FALSE(empty.iterator()->hasNext());
    // A single null element is refused with an assertion failure.
    EXPECT_THROW(StructuredSelection(Ref<Object>()), AssertionFailedException);
    EXPECT_THROW(kitx::ui::viewers::SelectionChangedEvent(nullptr, make<StructuredSelection>()),
                 kit::kithelper::IllegalArgumentException)
        << "an event without a source";
    // A null source throws IllegalArgumentException, while a null selection throws an assertion
    // failure.
    EXPECT_THROW(kitx::ui::viewers::SelectionChangedEvent(a.get(), nullptr), AssertionFailedException);
    EXPECT_EQ(kitx::ui::viewers::OpenEvent(a.get(), make<StructuredSelection>()).toString(),
              "kitx.ui.viewers.OpenEvent[source=a]");
}

TEST(TreePath, SegmentsEqualityHashAndPrefixes) {
    Ref<Object> a = el("a"), b = el("b");
    auto empty = path({});
    // The empty path has no first, last or parent segment; each getter returns null.
    EXPECT_EQ(empty->getSegmentCount(), 0);
    EXPECT_FALSE(empty->getFirstSegment());
    EXPECT_FALSE(empty->getLastSegment());
    EXPECT_FALSE(empty->getParentPath());
    auto child = empty->createChildPath(a);
    EXPECT_EQ(child->getSegmentCount(), 1);
    // The parent of a one-segment path is the shared EMPTY() instance itself, checked by address.
    EXPECT_EQ(child->getParentPath().get(), TreePath::EMPTY().get());

    auto ab = path({a, b}), ab2 = path({el("a"), el("b")}), ba = path({b, a});
    EXPECT_TRUE(ab->opEquals(ab2.get()));
    EXPECT_EQ(ab->toHash(), ab2->toHash());
    // The hash ignores segment order: {a, b} and {b, a} hash alike yet are not equal.
    EXPECT_EQ(ab->toHash(), ba->toHash());
    EXPECT_FALSE(ab->opEquals(ba.get()));

    struct Case {
        Ref<TreePath> path, prefix;
        bool starts;
    };
    // Each row is path, candidate prefix, expected answer: the empty path prefixes everything, an
    // equal path prefixes itself, a longer path never prefixes a shorter one, and a mismatched
    // first segment fails.
    const Case cases[] = {
        {ab, path({a}), true}, {ab, empty, true}, {ab, ab2, true}, {path({a}), ab, false}, {ab, path({b}), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.path->startsWith(c.prefix.get(), nullptr), c.starts) << c.prefix->toString();
    // With equal lengths startsWith is equals: the path's own segments decide,
    // as they do in equals (an element that equals everything shows the side).
    struct EqualsAll : Object {
        // Claims equality with any object, so the result shows which side's opEquals startsWith
        // consults.
        bool opEquals(const Object*) const override { return true; }
    };
    auto open = path({make<EqualsAll>()});
    EXPECT_EQ(open->startsWith(path({a}).get(), nullptr), open->equals(path({a}).get(), nullptr));
    EXPECT_TRUE(open->startsWith(path({a}).get(), nullptr));

    // getSegments also returns a copy; clearing it leaves two segments.
    auto segments = ab->getSegments();
    segments.clear();
    EXPECT_EQ(ab->getSegmentCount(), 2);
    EXPECT_THROW(path({a, Ref<Object>()}), AssertionFailedException);
    // Index 2 on a two-segment path is past the end and throws IndexOutOfBoundsException.
    EXPECT_THROW(ab->getSegment(2), kit::kithelper::IndexOutOfBoundsException);
}

TEST(TreeSelection, OneElementUnderTwoParents) {
    Ref<Object> p = el("p"), q = el("q"), x = el("x");
    auto px = path({p, x}), qx = path({q, x});
    TreeSelection sel({px, qx}, nullptr);
    // Both paths end in x, so the selection counts one element but keeps both paths.
    EXPECT_EQ(sel.size(), 1);
    EXPECT_EQ(sel.getPaths().size(), 2u);
    // getPathsFor returns the paths that end in x, in the order they were given.
    auto paths = sel.getPathsFor(x.get());
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0].get(), px.get());
    EXPECT_EQ(paths[1].get(), qx.get());
    // p appears only as an inner segment, so no path ends in it and none is returned.
    EXPECT_EQ(sel.getPathsFor(p.get()).size(), 0u);
    EXPECT_TRUE(TreeSelection::EMPTY()->getPathsFor(x.get()).empty());
    EXPECT_FALSE(TreeSelection::EMPTY()->getElementComparer());
    // A copy of the paths is handed out.
    auto copy = sel.getPaths();
    copy.pop_back();
    EXPECT_EQ(sel.getPaths().size(), 2u);

    TreeSelection same({path({el("p"), el("x")}), path({el("q"), el("x")})}, nullptr), other(px);
    EXPECT_TRUE(sel.opEquals(&same));
    EXPECT_EQ(sel.toHash(), same.toHash());
    // other holds only the path p/x, so it differs from the two-path selection.
    EXPECT_FALSE(sel.opEquals(&other));
    // Different comparers: root equality of the segments.
    TreeSelection upper({path({el("X")})}, make<CaseInsensitive>()),
        lowerSel({path({el("x")})}, make<CaseInsensitive>());
    EXPECT_FALSE(upper.opEquals(&lowerSel));
    // Against a plain structured selection: the elements decide.
    StructuredSelection plain({x});
    // A tree selection compared with a plain one looks only at the elements: the last segment x
    // matches {x}.
    EXPECT_TRUE(other.opEquals(&plain));
    // The comparer stays with the paths: a structured selection sharing it
    // compares the elements by their own equality.
    auto shared = make<CaseInsensitive>();
    StructuredSelection upperPlain({el("X")}, shared);
    TreeSelection lowerTree({path({el("x")})}, shared);
    EXPECT_EQ(lowerTree.getElementComparer(), shared);
    EXPECT_FALSE(upperPlain.opEquals(&lowerTree));
}

}  // namespace
}  // namespace viewers_test
