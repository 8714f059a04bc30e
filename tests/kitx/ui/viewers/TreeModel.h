// Tree models for the viewer tests: named nodes with children, a content
// provider that pulls them, and a lazy provider that records every request.
#pragma once

#include <string>
#include <vector>

#include "Elements.h"
#include "kitx/ui/viewers/IContentProvider.h"
#include "kitx/ui/viewers/Viewer.h"

namespace viewers_test {

using kitx::ui::viewers::Viewer;

// A named element that owns its children through shared references and points back to its parent
// with a raw pointer; the category goes to Named, where ByCategory reads it back as `cat` to order
// siblings before their labels are compared.
class Node : public Named {
public:
    explicit Node(std::string n, int category = 0) : Named(std::move(n), category) {}
    // Makes the child with this node as its parent, appends it after the existing children and
    // hands it back, so a test can keep it (for example `Ref<Node> e = p->add("e")`); duplicate
    // names are not checked and give two separate children.
    Ref<Node> add(const std::string& n, int category = 0) {
        auto c = make<Node>(n, category);
        c->parent = this;
        children.push_back(c);
        return c;
    }
    std::vector<Ref<Node>> children;
    Node* parent = nullptr;  // non-owning: the parent owns its children
};

// "p(a b(c))": a root named p with children a and b, b with child c.
inline Ref<Node> parseTree(const std::string& text) {
    // The root has an empty name, so requests the LazyProvider records for it read ":0" or "#2";
    // tests that need the root's text rename it ("R", "root").
    auto root = make<Node>("");
    std::vector<Node*> stack{root.get()};
    Node* last = nullptr;
    std::string name;
    // Adds the pending name under the node on top of the stack and keeps it in `last`, so that a
    // following '(' opens it; an empty name, as after two separators in a row, adds nothing.
    auto flush = [&] {
        if (name.empty()) return;
        last = stack.back()->add(name).get();
        name.clear();
    };
    // Trace of "a(x) b": 'a' collects; '(' adds a under the root and pushes it; 'x' collects; ')'
    // adds x under a and pops back to the root; ' ' has nothing to add; 'b' collects and is added
    // by the final flush.
    for (char c : text) {
        if (c == '(') {
            flush();
            stack.push_back(last);
        } else if (c == ')') {
            flush();
            stack.pop_back();
        } else if (c == ' ')
            flush();
        else
            name += c;
    }
    // Picks up a last name that no separator or bracket followed.
    flush();
    return root;
}

// Structured tree provider over Node: the input's elements are its children, so the root itself
// never becomes a row; `log` keeps the inputChanged and dispose calls in the order the viewer made
// them.
class TreeProvider : public kitx::ui::viewers::ITreeContentProvider {
public:
    void dispose() override { log.push_back("dispose"); }
    void inputChanged(Viewer*, const Ref<Object>& oldInput, const Ref<Object>& newInput) override {
        log.push_back("inputChanged " + text(oldInput) + " " + text(newInput));
    }
    std::vector<Ref<Object>> getElements(const Ref<Object>& input) override { return getChildren(input); }
    std::vector<Ref<Object>> getChildren(const Ref<Object>& parent) override {
        std::vector<Ref<Object>> out;
        // Anything that is not a Node has no children here, and the result is an empty list.
        if (auto n = kit::kithelper::cast<Node>(parent))
            for (auto& c : n->children) out.push_back(c);
        return out;
    }
    Ref<Object> getParent(const Ref<Object>& e) override {
        auto n = kit::kithelper::cast<Node>(e);
        // A top-level node's parent is the root, so its answer is the input; the root and nodes
        // made outside the tree answer null.
        return n && n->parent ? Ref<Object>(n->parent) : nullptr;
    }
    bool hasChildren(const Ref<Object>& e) override {
        auto n = kit::kithelper::cast<Node>(e);
        return n && !n->children.empty();
    }
    // Quotes the element's text and writes "null" for no element, giving log lines such as
    // "inputChanged null 'R'".
    static std::string text(const Ref<Object>& o) { return o ? "'" + o->toString() + "'" : "null"; }
    std::vector<std::string> log;
};

// Lazy provider over Node: each request is logged ("name#index" for a row, "name:current" for a
// count) and answered by calling back into the viewer with replace and setChildCount.
class LazyProvider : public kitx::ui::viewers::ILazyTreeContentProvider {
public:
    void dispose() override {}
    void inputChanged(Viewer* v, const Ref<Object>&, const Ref<Object>&) override {
        viewer = dynamic_cast<kitx::ui::viewers::ILazyTreeViewer*>(v);
    }
    void updateElement(const Ref<Object>& parent, int index) override {
        auto n = kit::kithelper::cast<Node>(parent);
        elementRequests.push_back(n->name + "#" + std::to_string(index));
        // A row index at or past the node's children is logged but not answered, leaving that row
        // as the viewer had it.
        if (index >= static_cast<int>(n->children.size())) return;
        Ref<Object> child = n->children[static_cast<size_t>(index)];
        if (withholdFor == n->children[static_cast<size_t>(index)]->name) return;
        viewer->replace(parent, index, child);
        // Along with the row it reports the child's own count, so a row such as a in "a(x)" gets
        // its expand button without an updateChildCount request.
        viewer->setChildCount(child, static_cast<int>(n->children[static_cast<size_t>(index)]->children.size()));
    }
    void updateChildCount(const Ref<Object>& element, int current) override {
        auto n = kit::kithelper::cast<Node>(element);
        // `current` is the count the viewer holds before asking; the first paint of a root named
        // "root" logs "root:0".
        countRequests.push_back(n->name + ":" + std::to_string(current));
        viewer->setChildCount(element, static_cast<int>(n->children.size()));
    }
    Ref<Object> getParent(const Ref<Object>& e) override {
        auto n = kit::kithelper::cast<Node>(e);
        return n && n->parent ? Ref<Object>(n->parent) : nullptr;
    }
    kitx::ui::viewers::ILazyTreeViewer* viewer = nullptr;  // non-owning: the viewer owns the provider
    std::vector<std::string> elementRequests, countRequests;
    std::string withholdFor;  // a child whose data the provider does not hand out
};

}  // namespace viewers_test
