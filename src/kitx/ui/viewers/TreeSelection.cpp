/*
 * Builds a tree selection in one pass over its paths: initialize() derives the distinct elements
 * and a comparer-keyed map from each last segment to its path, or to a PathList once a second path
 * ends in the same element. The private constructor then hands the element list to
 * StructuredSelection. getPathsFor reads the map back, and equality and hashing compare the paths
 * in order.
 */
#include "kitx/ui/viewers/TreeSelection.h"

#include "kitx/core/runtime/Assert.h"

namespace kitx::ui::viewers {

using kit::kithelper::cast;
using kit::kithelper::make;
using kitx::core::runtime::Assert;

namespace {
// The several paths that end in one element, in construction order.
class PathList : public Object {
public:
    std::vector<Ref<TreePath>> paths;
};
}  // namespace

struct TreeSelection::InitializeData {
    std::vector<Ref<Object>> elements;
    std::vector<Ref<TreePath>> paths;
    Ref<CustomHashtable> map;
};

TreeSelection::InitializeData TreeSelection::initialize(std::vector<Ref<TreePath>> paths,
                                                        Ref<IElementComparer> comparer) {
    InitializeData d;
    d.elements.reserve(paths.size());
    d.map = make<CustomHashtable>(comparer);
    for (const auto& path : paths) {
        Assert::isNotNull(path.get());
        Ref<Object> element = path->getLastSegment();
        if (!element) continue;  // an empty path selects nothing
        Ref<Object> entry = d.map->get(element.get());
        // The first path ending in this element: the element joins the list and the path is stored
        // on its own.
        if (!entry) {
            d.elements.push_back(element);
            d.map->put(element, path);
        } else if (auto list = cast<PathList>(entry)) {
            list->paths.push_back(path);
        } else {
            // The second path: the stored path and the new one become a PathList, so an element
            // with one path never gets a list.
            auto l = make<PathList>();
            l->paths = {cast<TreePath>(entry), path};
            d.map->put(element, l);
        }
    }
    // The paths are kept whole, repeats and empty ones included, while elements holds each
    // distinct last segment once.
    d.paths = std::move(paths);
    return d;
}

TreeSelection::TreeSelection(InitializeData d)
    // The element list alone: the comparer belongs to the paths' map, and the
    // structured selection's equality uses the elements' own.
    : StructuredSelection(std::move(d.elements)), paths_(std::move(d.paths)), map_(std::move(d.map)) {}

TreeSelection::TreeSelection(std::vector<Ref<TreePath>> paths, Ref<IElementComparer> comparer)
    : TreeSelection(initialize(std::move(paths), std::move(comparer))) {}

TreeSelection::TreeSelection(const Ref<TreePath>& path)
    : TreeSelection(path ? initialize({path}, nullptr) : InitializeData{}) {}

const Ref<TreeSelection>& TreeSelection::EMPTY() {
    static const Ref<TreeSelection> empty = make<TreeSelection>();
    return empty;
}

std::vector<Ref<TreePath>> TreeSelection::getPathsFor(const Object* element) const {
    if (!map_ || !element) return {};
    Ref<Object> entry = map_->get(element);
    if (!entry) return {};
    if (auto path = cast<TreePath>(entry)) return {path};
    auto list = cast<PathList>(entry);
    Assert::isTrueWithMessage(list != nullptr, "Unhandled case");
    return list->paths;
}

bool TreeSelection::opEquals(const Object* other) const {
    auto* that = dynamic_cast<const TreeSelection*>(other);
    if (!that) return StructuredSelection::opEquals(other);
    if (that == this) return true;
    if (paths_.size() != that->paths_.size()) return false;
    Ref<IElementComparer> mine = getElementComparer();
    // The comparer is used only when both selections hold the same one; otherwise the paths are
    // compared without one.
    const IElementComparer* shared = mine == that->getElementComparer() ? mine.get() : nullptr;
    for (size_t i = 0; i < paths_.size(); ++i)
        if (!paths_[i]->equals(that->paths_[i].get(), shared)) return false;
    return true;
}

uint32_t TreeSelection::toHash() const {
    // The paths fold in order, so the same paths in another order hash differently, as opEquals
    // also tells them apart.
    uint32_t h = 0x7265u;  // one value for every tree selection
    for (const auto& p : paths_) h = h * 17 + p->hashCode(getElementComparer().get());
    return h;
}

}  // namespace kitx::ui::viewers
