#include "kitx/ui/viewers/ViewerComparator.h"

#include <algorithm>

#include "kitx/ui/util/Policy.h"

namespace kitx::ui::viewers {

namespace {

// Orders `elements` so that a goes before b when compare(a, b) is negative.
// The comparison is user code and may be no strict order at all, or throw: a
// bottom-up merge sort of indexes reads only inside its runs whatever the
// answers are, so every element ends up exactly once; and the caller's array
// is written only after the last comparison, so a throw leaves it as it was.
template <typename Compare>
void sortElements(std::vector<Ref<Object>>& elements, Compare compare) {
    const size_t n = elements.size();
    if (n < 2) return;
    std::vector<size_t> from(n), to(n);
    for (size_t i = 0; i < n; ++i) from[i] = i;
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += std::min(2 * width, n - lo)) {
            const size_t mid = lo + std::min(width, n - lo), hi = mid + std::min(width, n - mid);
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi)
                to[k++] = compare(elements[from[j]].get(), elements[from[i]].get()) < 0 ? from[j++] : from[i++];
            while (i < mid) to[k++] = from[i++];
            while (j < hi) to[k++] = from[j++];
        }
        from.swap(to);
    }
    std::vector<Ref<Object>> sorted;
    sorted.reserve(n);
    for (size_t index : from) sorted.push_back(std::move(elements[index]));
    elements = std::move(sorted);
}

}  // namespace

int compareTexts(const std::string& a, const std::string& b) {
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

const ViewerComparator::TextComparator& ViewerComparator::getComparator() {
    if (!comparator_) comparator_ = kitx::ui::util::Policy::getComparator();
    return comparator_;
}

int ViewerComparator::category(const Object*) { return 0; }

int ViewerComparator::compare(Viewer* viewer, const Object* e1, const Object* e2) {
    const int c1 = category(e1), c2 = category(e2);
    // Compared, not subtracted: a difference of far-apart categories overflows.
    if (c1 != c2) return c1 < c2 ? -1 : 1;
    return getComparator()(labelText(viewer, e1), labelText(viewer, e2));
}

bool ViewerComparator::isSorterProperty(const Object*, const std::string&) { return false; }

void ViewerComparator::sort(Viewer* viewer, std::vector<Ref<Object>>& elements) {
    sortElements(elements, [&](const Object* a, const Object* b) { return compare(viewer, a, b); });
}

// The runtime's default collator: code-point order, which for UTF-8 is the
// order of the bytes taken as unsigned (as the string comparison orders them).
ViewerSorter::ViewerSorter() : ViewerComparator(compareTexts) {}
ViewerSorter::ViewerSorter(TextComparator collator) : ViewerComparator(std::move(collator)) {}

int TreePathViewerSorter::category(const TreePath*, const Object* element) { return category(element); }

int TreePathViewerSorter::compare(Viewer* viewer, const TreePath*, const Object* e1, const Object* e2) {
    return compare(viewer, e1, e2);
}

bool TreePathViewerSorter::isSorterProperty(const TreePath*, const Object* element, const std::string& property) {
    return isSorterProperty(element, property);
}

void TreePathViewerSorter::sort(Viewer* viewer, const TreePath* parentPath, std::vector<Ref<Object>>& elements) {
    sortElements(elements, [&](const Object* a, const Object* b) { return compare(viewer, parentPath, a, b); });
}

}  // namespace kitx::ui::viewers
