// The table and tree viewers' sequences for the result check
// (support/ResultSequences.h): an input set, elements added, inserted,
// removed, renamed and updated, the model changed and refreshed, filters and
// a sorter set and taken off, elements expanded, collapsed and selected;
// then the items shown in order with their labels, the expanded states, the
// selection and the control's item count answer as a viewer given the final
// model, filters and sorter directly.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kit/KIT.h"
#include "kit/kithelper/Object.h"
#include "kit/widgets/Shell.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableItem.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeItem.h"
#include "kitx/ui/viewers/IContentProvider.h"
#include "kitx/ui/viewers/StructuredSelection.h"
#include "kitx/ui/viewers/TableViewer.h"
#include "kitx/ui/viewers/TreeViewer.h"
#include "kitx/ui/viewers/ViewerComparator.h"
#include "kitx/ui/viewers/ViewerFilter.h"
#include "support/ResultSequences.h"

namespace result {

using kit::kithelper::Object;

// A model element: its identity is its number, its label may change.
class Row : public Object {
public:
    // Equality and hash go by `id` alone, so rows copied by copyRows are equal to the changed
    // model's rows even though they are other objects. The label is what toString answers, and it
    // is what the filters test.
    Row(int id, std::string label) : id(id), label(std::move(label)) {}
    std::string toString() const override { return label; }
    uint32_t toHash() const override { return static_cast<uint32_t>(id); }
    bool opEquals(const Object* o) const override {
        auto* r = dynamic_cast<const Row*>(o);
        return r && r->id == id;
    }
    int id;
    std::string label;
    std::vector<kit::Ref<Row>> children;
    Row* parent = nullptr;  // the parent owns its children
};

// Every input's elements are its children. getParent answers null for a row whose parent is the
// root, which itself has no parent, so the input is never reported as a parent. For example, a
// top-level row gives nullptr, and its child gives the top-level row.
class RowProvider : public kitx::ui::viewers::ITreeContentProvider {
public:
    void dispose() override {}
    void inputChanged(kitx::ui::viewers::Viewer*, const kit::Ref<Object>&, const kit::Ref<Object>&) override {}
    std::vector<kit::Ref<Object>> getElements(const kit::Ref<Object>& input) override { return getChildren(input); }
    std::vector<kit::Ref<Object>> getChildren(const kit::Ref<Object>& parent) override {
        std::vector<kit::Ref<Object>> out;
        if (auto r = kit::kithelper::cast<Row>(parent))
            for (auto& c : r->children) out.push_back(c);
        return out;
    }
    kit::Ref<Object> getParent(const kit::Ref<Object>& e) override {
        auto r = kit::kithelper::cast<Row>(e);
        return r && r->parent && r->parent->parent ? kit::Ref<Object>(r->parent) : nullptr;
    }
    bool hasChildren(const kit::Ref<Object>& e) override {
        auto r = kit::kithelper::cast<Row>(e);
        return r && !r->children.empty();
    }
};

// Hides the labels holding a given letter.
class LetterFilter : public kitx::ui::viewers::ViewerFilter {
public:
    explicit LetterFilter(char letter) : letter(letter) {}
    // Answers true, meaning the element is shown, only when the label lacks the letter. Naming
    // "label" as a filter property lets update with that property refilter the row.
    bool select(kitx::ui::viewers::Viewer*, const Object*, const Object* element) override {
        return element->toString().find(letter) == std::string::npos;
    }
    bool isFilterProperty(const Object*, const std::string& property) override { return property == "label"; }
    char letter;
};

// Sorts by label; a changed label re-sorts.
class LabelComparator : public kitx::ui::viewers::ViewerComparator {
public:
    // Only the property check is overridden; comparing two rows is left to the base comparator.
    bool isSorterProperty(const Object*, const std::string& property) override { return property == "label"; }
};

// The test state of one viewer: the viewer, its model root, and a record of the filters and sorter
// set on it, so that `fresh` can build a viewer directly with the same settings. The destructor
// disposes the viewer's control if it is still alive.
template <class V>
struct ViewerSubject {
    ViewerSubject(kit::widgets::Display* display, kit::Ref<V> v, kit::Ref<Row> root)
        : display(display), viewer(std::move(v)), root(std::move(root)) {}
    ~ViewerSubject() {
        kit::widgets::Control* control = viewer->getControl();
        if (control && !control->isDisposed()) control->dispose();
    }
    ViewerSubject(const ViewerSubject&) = delete;
    ViewerSubject& operator=(const ViewerSubject&) = delete;
    kit::widgets::Display* display;
    kit::Ref<V> viewer;
    kit::Ref<Row> root;
    // Starts above the ids the initial models use (1 to 4 in the table, 1 to 9 in the tree).
    int nextId = 1000;  // ids and labels of the rows a sequence makes
    // Letters of the filters added, in order; cleared together with the viewer's filters.
    std::vector<char> filters;
    // Whether a LabelComparator is set; toggled by the "sorter" operation.
    bool sorted = false;
};

inline const std::vector<std::string>& rowWords() {
    static const std::vector<std::string> words = {"apple", "pear", "fig", "kiwi", "plum", "lime", "date", "quince"};
    return words;
}

// Every row of the model under `from`, depth first.
inline void allRows(const kit::Ref<Row>& from, std::vector<kit::Ref<Row>>& out) {
    for (const kit::Ref<Row>& c : from->children) {
        out.push_back(c);
        allRows(c, out);
    }
}

// Takes the next id and advances the counter. Each label ends with its id, so labels stay distinct
// even when two rows get the same word.
inline kit::Ref<Row> makeRow(int& nextId, Steps& steps, Row* parent) {
    const int id = nextId++;
    auto row = kit::make<Row>(id, steps.pick(rowWords()) + " " + text(id));
    row->parent = parent;
    return row;
}

// A copy of a model, so that a fresh viewer shares no element with the
// changed one (equal by their numbers).
inline kit::Ref<Row> copyRows(const kit::Ref<Row>& from, Row* parent) {
    // Each copy's `parent` points to the new parent copy, not to the original, so the two models
    // share no row.
    auto row = kit::make<Row>(from->id, from->label);
    row->parent = parent;
    for (const kit::Ref<Row>& c : from->children) row->children.push_back(copyRows(c, row.get()));
    return row;
}

inline std::vector<kit::Ref<kitx::ui::viewers::ViewerFilter>> letterFilters(const std::vector<char>& letters) {
    std::vector<kit::Ref<kitx::ui::viewers::ViewerFilter>> all;
    for (char c : letters) all.push_back(kit::make<LetterFilter>(c));
    return all;
}

inline void handleViewerEvents(kit::widgets::Display* display) {
    // Dispatches until readAndDispatch reports nothing more to handle, but at most 1000 times, so
    // a steady stream of events cannot keep a step from ending.
    for (int i = 0; i < 1000 && display->readAndDispatch(); ++i) {
    }
}

// Operations both viewers share: the model changed and refreshed, filters,
// a sorter, a selection, the labels updated.
template <class V>
std::vector<Operation<ViewerSubject<V>>> viewerOperations() {
    using namespace kitx::ui::viewers;
    using Subject = ViewerSubject<V>;
    // Picks any row at any depth, or null when the model has no rows.
    auto pickRow = [](Subject& s, Steps& steps) -> kit::Ref<Row> {
        std::vector<kit::Ref<Row>> all;
        allRows(s.root, all);
        return all.empty() ? kit::Ref<Row>() : all[static_cast<size_t>(steps.below(static_cast<int>(all.size())))];
    };
    return {
        {"rename and update", 3,
         [=](Subject& s, Steps& steps) {
             // The label is changed in the model first, and the viewer is then told of it.
             kit::Ref<Row> row = pickRow(s, steps);
             if (!row) return;
             row->label = steps.pick(rowWords()) + " " + text(row->id);
             // The property named: a label changed without it is refiltered
             // and re-sorted by no viewer.
             steps.note("row " + text(row->id) + " label \"" + row->label + "\"; update(row, {\"label\"})");
             // A row not shown has no item to update: its caller refreshes.
             if (!s.viewer->testFindItem(row.get())) {
                 // Refreshing is how a row that has no item gets its new label counted by the
                 // filters, which may show it now.
                 steps.note("(not shown) refresh()");
                 s.viewer->refresh();
                 return;
             }
             const std::vector<std::string> properties = {"label"};
             s.viewer->update(kit::Ref<Object>(row), &properties);
         }},
        {"model moved and refreshed", 2,
         [=](Subject& s, Steps& steps) {
             kit::Ref<Row> row = pickRow(s, steps);
             // With no row to pick, the root's children are swapped. Every row's parent is set
             // when it is made or copied, so `parent` is never null here.
             Row* parent = row ? row->parent : s.root.get();
             // Fewer than two children leaves nothing to swap, and the step does nothing, not even
             // a refresh.
             if (parent->children.size() < 2) return;
             // `a` and `b` may be equal; the model is then unchanged, but the refresh still runs.
             const size_t a = static_cast<size_t>(steps.below(static_cast<int>(parent->children.size())));
             const size_t b = static_cast<size_t>(steps.below(static_cast<int>(parent->children.size())));
             std::swap(parent->children[a], parent->children[b]);
             steps.note("swap children " + text(static_cast<int>(a), static_cast<int>(b)) + " of row " +
                        text(parent->id) + "; refresh()");
             s.viewer->refresh();
         }},
        {"filter", 2,
         [](Subject& s, Steps& steps) {
             // When filters exist, about half of the steps clear them. The record in `filters` is
             // cleared together with the viewer's, so `fresh` stays in step.
             if (!s.filters.empty() && steps.chance(50)) {
                 steps.note("resetFilters()");
                 s.filters.clear();
                 s.viewer->resetFilters();
                 return;
             }
             // All of these letters occur in the row words, so each filter can hide some rows.
             static const std::string letters = "aeiklpq";
             const char c = letters[static_cast<size_t>(steps.below(static_cast<int>(letters.size())))];
             steps.note(std::string("addFilter(without '") + c + "')");
             s.filters.push_back(c);
             s.viewer->addFilter(kit::make<LetterFilter>(c));
         }},
        {"sorter", 1,
         [](Subject& s, Steps& steps) {
             // The flag is flipped first, so the note and the comparator both follow its new
             // value.
             s.sorted = !s.sorted;
             steps.note(s.sorted ? "setComparator(LabelComparator)" : "setComparator(null)");
             s.viewer->setComparator(s.sorted ? kit::make<LabelComparator>() : nullptr);
         }},
        {"select", 2,
         [=](Subject& s, Steps& steps) {
             std::vector<kit::Ref<Object>> chosen;
             std::string shown;
             // Zero to two picks; the same row can be picked twice, and an empty selection is also
             // set.
             for (int i = steps.below(3); i > 0; --i)
                 if (kit::Ref<Row> row = pickRow(s, steps)) {
                     chosen.push_back(row);
                     shown += text(row->id) + " ";
                 }
             steps.note("setSelection(rows " + shown + ")");
             s.viewer->setSelection(kit::make<StructuredSelection>(chosen));
         }},
        {"events", 1,
         [](Subject& s, Steps& steps) {
             steps.note("(events handled)");
             handleViewerEvents(s.display);
         }},
    };
}

// What the viewer selects, as row numbers in the order it answers them.
inline std::string selectedRows(kitx::ui::viewers::StructuredViewer& viewer) {
    // Selected elements that are not rows are skipped.
    auto selection = kit::kithelper::cast<kitx::ui::viewers::IStructuredSelection>(viewer.getSelection());
    std::string all;
    if (selection)
        for (const kit::Ref<Object>& e : selection->toList())
            if (auto r = kit::kithelper::cast<Row>(e)) all += text(r->id) + " ";
    return all;
}

// A viewer of the rows under `root` with the given filters and sorter.
template <class V>
kit::Ref<V> buildViewer(kit::widgets::Shell* shell, int style, kit::Ref<Row> root, const std::vector<char>& filters,
                        bool sorted) {
    // The content provider, filters and comparator are all set before setInput, so the input
    // reaches a viewer that already holds the final settings.
    auto v = V::create(shell, style);
    // Both the changed and the fresh viewer get the same fixed size.
    v->getControl()->setBounds(0, 0, 200, 160);
    v->setContentProvider(kit::make<RowProvider>());
    v->setFilters(letterFilters(filters));
    if (sorted) v->setComparator(kit::make<LabelComparator>());
    v->setInput(root);
    return v;
}

// The elements a viewer selects, to give a fresh one.
inline std::vector<kit::Ref<Object>> selectedElements(kitx::ui::viewers::StructuredViewer& viewer) {
    if (auto selection = kit::kithelper::cast<kitx::ui::viewers::IStructuredSelection>(viewer.getSelection()))
        return selection->toList();
    return {};
}

// ---- Table viewer --------------------------------------------------------

inline Check<ViewerSubject<kitx::ui::viewers::TableViewer>> tableViewerCheck(kit::widgets::Shell* shell) {
    using kit::KIT;
    using namespace kitx::ui::viewers;
    using Subject = ViewerSubject<TableViewer>;
    kit::widgets::Display* display = shell->getDisplay();
    constexpr int style = KIT::MULTI | KIT::V_SCROLL | KIT::BORDER;
    auto build = [=](kit::Ref<Row> root, const std::vector<char>& filters, bool sorted) {
        return buildViewer<TableViewer>(shell, style, std::move(root), filters, sorted);
    };
    Check<Subject> check;
    check.steps = 14;
    // Four top-level rows with ids 1 to 4, each labelled with word i and its id.
    check.make = [=] {
        auto root = kit::make<Row>(0, "root");
        for (int i = 1; i <= 4; ++i) {
            auto row = kit::make<Row>(i, rowWords()[static_cast<size_t>(i)] + " " + text(i));
            row->parent = root.get();
            root->children.push_back(row);
        }
        return std::make_unique<Subject>(display, build(root, {}, false), root);
    };
    check.operations = viewerOperations<TableViewer>();
    check.operations.insert(
        check.operations.end(),
        {
            {"add", 4,
             [](Subject& s, Steps& steps) {
                 // The row goes into the model first and then into the viewer, so both hold it in
                 // the same place.
                 kit::Ref<Row> row = makeRow(s.nextId, steps, s.root.get());
                 s.root->children.push_back(row);
                 steps.note("model append row " + text(row->id) + " \"" + row->label + "\"; add(row)");
                 s.viewer->add(kit::Ref<Object>(row));
             }},
            {"insert", 2,
             [](Subject& s, Steps& steps) {
                 kit::Ref<Row> row = makeRow(s.nextId, steps, s.root.get());
                 // A viewer with a filter or a sorter adds what it is given
                 // to insert: the model gets it at the end then.
                 const int at = s.filters.empty() && !s.sorted
                                    ? steps.below(static_cast<int>(s.root->children.size()) + 1)
                                    : static_cast<int>(s.root->children.size());
                 s.root->children.insert(s.root->children.begin() + at, row);
                 // The viewer's position counts the rows it shows.
                 const int shown = std::min(at, s.viewer->getTable()->getItemCount());
                 steps.note("model insert row " + text(row->id) + " \"" + row->label + "\" at " + text(at) +
                            "; insert(row, " + text(shown) + ")");
                 s.viewer->insert(row, shown);
             }},
            {"remove", 3,
             [](Subject& s, Steps& steps) {
                 // With an empty model the step does nothing.
                 if (s.root->children.empty()) return;
                 const size_t at = static_cast<size_t>(steps.below(static_cast<int>(s.root->children.size())));
                 // The Ref is kept before erasing, so the row stays alive for the remove call that
                 // follows.
                 kit::Ref<Row> row = s.root->children[at];
                 s.root->children.erase(s.root->children.begin() + static_cast<std::ptrdiff_t>(at));
                 steps.note("model remove row " + text(row->id) + "; remove(row)");
                 s.viewer->remove(kit::Ref<Object>(row));
             }},
        });
    // The viewer is built from a copy of the final model with the same filters and sorter. The
    // changed viewer's selection is handed over; its elements match the copies because rows are
    // equal by id.
    check.fresh = [=](Subject& changed) {
        kit::Ref<Row> root = copyRows(changed.root, nullptr);
        auto fresh = std::make_unique<Subject>(display, build(root, changed.filters, changed.sorted), root);
        // The constructor does not set these, and later queries and filters read them, so they are
        // copied across.
        fresh->filters = changed.filters;
        fresh->sorted = changed.sorted;
        fresh->viewer->setSelection(kit::make<StructuredSelection>(selectedElements(*changed.viewer)));
        return fresh;
    };
    // Pending events are handled before the viewer is queried.
    check.settle = [](Subject& s) { handleViewerEvents(s.display); };
    check.queries = {
        {"rows shown",
         [](Subject& s) {
             std::string all;
             kit::widgets::Table* table = s.viewer->getTable();
             // The item count opens the answer, so a difference in count shows even when the
             // labels listed agree.
             for (int i = 0; i < table->getItemCount(); ++i) all += table->getItem(i)->getText() + "; ";
             return text(s.viewer->getTable()->getItemCount()) + ": " + all;
         }},
        {"elements",
         [](Subject& s) {
             std::string all;
             // Maps each table position back to its row id, which compares the element order apart
             // from the labels.
             for (int i = 0; i < s.viewer->getTable()->getItemCount(); ++i)
                 if (auto r = kit::kithelper::cast<Row>(s.viewer->getElementAt(i))) all += text(r->id) + " ";
             return all;
         }},
        {"selection", [](Subject& s) { return selectedRows(*s.viewer); }},
        {"selected rows",
         [](Subject& s) {
             std::string all;
             // Selection by table index, which also depends on the order of the rows shown.
             for (int i : s.viewer->getTable()->getSelectionIndices()) all += text(i) + " ";
             return all;
         }},
    };
    return check;
}

// ---- Tree viewer ---------------------------------------------------------

inline Check<ViewerSubject<kitx::ui::viewers::TreeViewer>> treeViewerCheck(kit::widgets::Shell* shell) {
    using kit::KIT;
    using namespace kitx::ui::viewers;
    using Subject = ViewerSubject<TreeViewer>;
    kit::widgets::Display* display = shell->getDisplay();
    constexpr int style = KIT::MULTI | KIT::V_SCROLL | KIT::BORDER;
    auto build = [=](kit::Ref<Row> root, const std::vector<char>& filters, bool sorted) {
        return buildViewer<TreeViewer>(shell, style, std::move(root), filters, sorted);
    };
    auto pickRow = [](Subject& s, Steps& steps) -> kit::Ref<Row> {
        std::vector<kit::Ref<Row>> all;
        allRows(s.root, all);
        return all.empty() ? kit::Ref<Row>() : all[static_cast<size_t>(steps.below(static_cast<int>(all.size())))];
    };
    Check<Subject> check;
    check.steps = 14;
    // Three top-level rows, each with two children, numbered depth first: rows 1, 4 and 7, with
    // children 2 and 3, 5 and 6, 8 and 9. The word is chosen by id modulo 8, so rows 8 and 9 get
    // words 0 and 1.
    check.make = [=] {
        auto root = kit::make<Row>(0, "root");
        int id = 1;
        for (int i = 0; i < 3; ++i) {
            auto row = kit::make<Row>(id, rowWords()[static_cast<size_t>(id % 8)] + " " + text(id));
            ++id;
            row->parent = root.get();
            root->children.push_back(row);
            for (int j = 0; j < 2; ++j) {
                auto child = kit::make<Row>(id, rowWords()[static_cast<size_t>(id % 8)] + " " + text(id));
                ++id;
                child->parent = row.get();
                row->children.push_back(child);
            }
        }
        return std::make_unique<Subject>(display, build(root, {}, false), root);
    };
    check.operations = viewerOperations<TreeViewer>();
    check.operations.insert(
        check.operations.end(),
        {
            {"add", 4,
             [=](Subject& s, Steps& steps) {
                 // About 30 of every 100 steps add at the top level; the rest add under any row,
                 // at any depth.
                 kit::Ref<Row> under = steps.chance(30) ? kit::Ref<Row>() : pickRow(s, steps);
                 Row* parent = under ? under.get() : s.root.get();
                 kit::Ref<Row> row = makeRow(s.nextId, steps, parent);
                 parent->children.push_back(row);
                 steps.note("model append row " + text(row->id) + " under row " + text(parent->id) +
                            "; add(parent, row)");
                 // A top-level row is added under the root, which is the viewer's input.
                 s.viewer->add(under ? kit::Ref<Object>(under) : kit::Ref<Object>(s.root), {row});
             }},
            {"remove", 3,
             [=](Subject& s, Steps& steps) {
                 kit::Ref<Row> row = pickRow(s, steps);
                 if (!row) return;
                 // Rows from pickRow always have a parent, so the sibling list is never null.
                 auto& siblings = row->parent->children;
                 siblings.erase(std::find(siblings.begin(), siblings.end(), row));
                 steps.note("model remove row " + text(row->id) + "; remove(row)");
                 s.viewer->remove(std::vector<kit::Ref<Object>>{row});
             }},
            {"expand", 4,
             [=](Subject& s, Steps& steps) {
                 kit::Ref<Row> row = pickRow(s, steps);
                 if (!row) return;
                 // Expands in about 70 of every 100 steps and collapses in the rest.
                 const bool on = steps.chance(70);
                 steps.note("setExpandedState(row " + text(row->id) + ", " + (on ? "true" : "false") + ")");
                 s.viewer->setExpandedState(row, on);
             }},
            {"expand all", 1,
             [](Subject& s, Steps& steps) {
                 const bool on = steps.chance(60);
                 steps.note(on ? "expandAll()" : "collapseAll()");
                 if (on)
                     s.viewer->expandAll();
                 else
                     s.viewer->collapseAll();
             }},
        });
    check.fresh = [=](Subject& changed) {
        kit::Ref<Row> root = copyRows(changed.root, nullptr);
        auto fresh = std::make_unique<Subject>(display, build(root, changed.filters, changed.sorted), root);
        fresh->filters = changed.filters;
        fresh->sorted = changed.sorted;
        // Selected first: selecting opens the rows above an element, which
        // need not be open in the changed viewer.
        fresh->viewer->setSelection(kit::make<StructuredSelection>(selectedElements(*changed.viewer)));
        fresh->viewer->setExpandedElements(changed.viewer->getExpandedElements());
        return fresh;
    };
    check.settle = [](Subject& s) { handleViewerEvents(s.display); };
    // The items shown: each with its label and its expanded state; the
    // children of a collapsed item are not shown (only their count, which
    // says whether it shows an expander). An item showing no children has
    // no expanded state to compare: one expanded before its children were
    // all filtered out or removed keeps the flag, which no fresh item can
    // be given.
    struct Walk {
        // A closed item shows an expand button while its element has
        // children, before it is first opened; once opened, only for the
        // children the filters let through. The button of an element whose
        // children are all filtered out is not compared: it shows until the
        // item is first opened, which a fresh item never was.
        static bool expander(kit::widgets::TreeItem& item, const std::vector<char>& filters) {
            // An item with no child items shows no expand button.
            if (item.getItemCount() == 0) return false;
            auto row = kit::kithelper::cast<Row>(item.getData());
            // An item whose data is not a row keeps its button whenever it has child items.
            if (!row) return true;
            for (const kit::Ref<Row>& c : row->children) {
                bool shown = true;
                // Applies every filter letter the way LetterFilter does, so a child counts only if
                // all filters let it through.
                for (char letter : filters) shown = shown && c->label.find(letter) == std::string::npos;
                if (shown) return true;
            }
            return false;
        }
        static void shown(const std::vector<kit::Ref<kit::widgets::TreeItem>>& items, const std::vector<char>& filters,
                          int depth, std::string& out) {
            for (const auto& i : items) {
                // The depth is shown as leading dots.
                out += std::string(static_cast<size_t>(depth), '.') + i->getText();
                // An expanded item with child items is marked " +" and its children follow. Any
                // other item is marked " >" when it would show a button, and otherwise gets no
                // mark.
                if (i->getExpanded() && i->getItemCount() > 0) {
                    out += " +; ";
                    shown(i->getItems(), filters, depth + 1, out);
                } else {
                    out += expander(*i, filters) ? " >; " : "; ";
                }
            }
        }
    };
    check.queries = {
        {"items shown",
         [](Subject& s) {
             std::string all;
             Walk::shown(s.viewer->getTree()->getItems(), s.filters, 0, all);
             // The top-level item count opens the answer.
             return text(s.viewer->getTree()->getItemCount()) + ": " + all;
         }},
        {"expanded elements",
         [](Subject& s) {
             std::vector<int> ids;
             // Expanded elements with no item, or whose item holds no child items, are skipped,
             // for the reason given above the walk. The ids are sorted, so the order the viewer
             // answers in is not compared.
             for (const kit::Ref<Object>& e : s.viewer->getExpandedElements()) {
                 auto item = kit::kithelper::cast<kit::widgets::TreeItem>(s.viewer->testFindItem(e.get()));
                 if (!item || item->getItemCount() == 0) continue;
                 if (auto r = kit::kithelper::cast<Row>(e)) ids.push_back(r->id);
             }
             std::sort(ids.begin(), ids.end());
             std::string all;
             for (int id : ids) all += text(id) + " ";
             return all;
         }},
        {"selection", [](Subject& s) { return selectedRows(*s.viewer); }},
        {"selected items",
         [](Subject& s) {
             std::string all;
             // Labels of the selected tree items, in the order the tree gives them.
             for (const auto& i : s.viewer->getTree()->getSelection()) all += i->getText() + "; ";
             return all;
         }},
    };
    return check;
}

}  // namespace result
