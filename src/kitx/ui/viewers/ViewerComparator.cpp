#include "kitx/ui/viewers/ViewerComparator.h"

#include <algorithm>

#include "kitx/ui/util/Policy.h"

namespace kitx::ui::viewers {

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
    std::sort(elements.begin(), elements.end(),
              [&](const Ref<Object>& a, const Ref<Object>& b) { return compare(viewer, a.get(), b.get()) < 0; });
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
    std::sort(elements.begin(), elements.end(), [&](const Ref<Object>& a, const Ref<Object>& b) {
        return compare(viewer, parentPath, a.get(), b.get()) < 0;
    });
}

}  // namespace kitx::ui::viewers
