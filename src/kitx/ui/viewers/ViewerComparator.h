// Sorting of a structured viewer's children: by category first, then by label
// text through a text comparator.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kitx/ui/viewers/TreePath.h"

namespace kitx::ui::viewers {

class Viewer;

class ViewerComparator : public Object {
public:
    // Three-way comparison of two texts.
    using TextComparator = std::function<int(const std::string&, const std::string&)>;

    ViewerComparator() = default;
    explicit ViewerComparator(TextComparator comparator) : comparator_(std::move(comparator)) {}

    // The comparator; the framework policy's comparator (taken once and kept)
    // when none was given.
    virtual const TextComparator& getComparator();
    virtual int category(const Object* element);
    // Lower categories first, then the label texts (null text counts as "").
    virtual int compare(Viewer* viewer, const Object* e1, const Object* e2);
    virtual bool isSorterProperty(const Object* element, const std::string& property);
    // Orders the array by `compare`; equal elements may change places. The
    // array is replaced only once the sort is done: a comparison that throws
    // leaves it as it was, one that is no strict order leaves some order of
    // the same elements.
    virtual void sort(Viewer* viewer, std::vector<Ref<Object>>& elements);

    // The text an element sorts by: the viewer's label provider's text when it
    // has one, else the element's own text form.
    static std::string labelText(Viewer* viewer, const Object* element);

private:
    TextComparator comparator_;
};

// A comparator with a collator. The default constructor uses the runtime's
// default collator (code-point order of the texts).
class ViewerSorter : public ViewerComparator {
public:
    ViewerSorter();
    explicit ViewerSorter(TextComparator collator);
    const TextComparator& getCollator() { return getComparator(); }
};

// A sorter that also sees the parent's tree path.
class TreePathViewerSorter : public ViewerSorter {
public:
    using ViewerComparator::category;
    using ViewerComparator::compare;
    using ViewerComparator::isSorterProperty;
    using ViewerComparator::sort;
    using ViewerSorter::ViewerSorter;
    virtual int category(const TreePath* parentPath, const Object* element);
    virtual int compare(Viewer* viewer, const TreePath* parentPath, const Object* e1, const Object* e2);
    virtual bool isSorterProperty(const TreePath* parentPath, const Object* element, const std::string& property);
    virtual void sort(Viewer* viewer, const TreePath* parentPath, std::vector<Ref<Object>>& elements);
};

// The code-unit order of two texts as -1, 0 or 1.
int compareTexts(const std::string& a, const std::string& b);

}  // namespace kitx::ui::viewers
