// The custom widgets' own work, beside their generic layout row: a styled
// text replaced, typed into, painted and scrolled by keys; a label given a
// text and an image and painted; a table tree opened and closed by keys and
// its table sized; a link set, which sizes it to the address, and pressed
// (its owner listens for the press). Each row's listener is on the
// event that work sends (support/RelationListeners.h); the widget sits in a
// frame of its own, so its parent is the frame and its ancestor the stage.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "kit/custom/CLabel.h"
#include "kit/custom/StyledText.h"
#include "kit/custom/StyledTextEvent.h"
#include "kit/custom/TableTree.h"
#include "kit/custom/TableTreeItem.h"
#include "kit/graphics/Image.h"
#include "kit/widgets/Table.h"
#include "kit/zentavo/LinkText.h"
#include "support/RelationListeners.h"

namespace relation_listeners {

using kit::custom::CLabel;
using kit::custom::StyledText;
using kit::custom::TableTree;
using kit::custom::TableTreeItem;

// The widget made by `make` in a frame of its own in the stage: the sample's
// container and widget.
template <class Make>
Sample framed(Composite* stage, Make make) {
    Ref<Composite> frame = Composite::create(stage, KIT::NONE);
    frame->setLayout(kit::make<content::FillAll>());
    Ref<Widget> widget = make(frame.get());
    frame->layout();
    return sampleOf(widget, widget);
}

template <class W>
Ref<W> held(const WeakRef<Widget>& weak) {
    Ref<W> w = kit::kithelper::cast<W>(weak.lock());
    return w && !w->isDisposed() ? w : Ref<W>();
}

inline HWND hwndOf(Widget* w) { return reinterpret_cast<HWND>(static_cast<Control*>(w)->getHandle()); }

// Turns of a row's work, so each run does the other half (insert, delete).
inline bool odd() {
    static int turn = 0;
    return ++turn % 2 != 0;
}

inline Row styledTextRow(const char* name, kit::EventType event, std::function<void(StyledText*)> work) {
    Row r = row("kit::custom::StyledText", name, event);
    r.make = [](Composite* stage) {
        return framed(stage, [](Composite* frame) {
            Ref<StyledText> text = StyledText::create(frame, KIT::MULTI | KIT::V_SCROLL | KIT::H_SCROLL);
            std::string lines;
            for (int i = 0; i < 40; ++i) lines += "line " + std::to_string(i) + " of the styled text\n";
            text->setText(lines);
            return Ref<Widget>(text);
        });
    };
    r.work = [work](Sample& s) {
        if (Ref<StyledText> text = held<StyledText>(s.container)) work(text.get());
    };
    r.grow = [](Sample& s) {
        if (Ref<StyledText> text = held<StyledText>(s.widget)) text->append("\nmore\nlines\n");
    };
    return r;
}

inline void typed(StyledText* text, wchar_t c) { SendMessageW(hwndOf(text), WM_CHAR, c, 0); }

inline void painted(Control* c) {
    c->redraw();
    if (!c->isDisposed()) c->update();
}

inline std::vector<Row> styledTextRows() {
    using Action = StyledText::Action;
    return {
        styledTextRow("Modify while its text is replaced", KIT::Modify,
                      [](StyledText* t) {
                          if (odd())
                              t->replaceTextRange(5, 0, "inserted\nacross lines\n");
                          else if (t->getCharCount() > 30)
                              t->replaceTextRange(5, 22, "");
                      }),
        styledTextRow("Verify while a letter is typed", KIT::Verify, [](StyledText* t) { typed(t, L'x'); }),
        styledTextRow("ExtendedModify while a line break is typed", kit::custom::StyledTextEvent::ExtendedModify,
                      [](StyledText* t) { typed(t, L'\r'); }),
        styledTextRow("LineGetStyle while it paints and measures", kit::custom::StyledTextEvent::LineGetStyle,
                      [](StyledText* t) {
                          painted(t);
                          if (!t->isDisposed()) (void)t->computeSize(KIT::DEFAULT, KIT::DEFAULT, true);
                      }),
        styledTextRow("LineGetBackground while it paints", kit::custom::StyledTextEvent::LineGetBackground,
                      [](StyledText* t) { painted(t); }),
        styledTextRow("Selection while Shift+Down moves the caret", KIT::Selection,
                      [](StyledText* t) {
                          t->setSelection(0);
                          if (!t->isDisposed()) t->invokeAction(Action::SELECT_LINE_DOWN);
                      }),
        styledTextRow("Paint while Page Down and Page Up scroll it", KIT::Paint,
                      [](StyledText* t) {
                          t->invokeAction(odd() ? Action::PAGE_DOWN : Action::PAGE_UP);
                          if (!t->isDisposed()) painted(t);
                      }),
    };
}

inline Row clabelRow() {
    Row r = row("kit::custom::CLabel", "Paint while its text and image are set", KIT::Paint);
    r.make = [](Composite* stage) {
        return framed(stage, [](Composite* frame) {
            Ref<CLabel> label = CLabel::create(frame, KIT::NONE);
            label->setText("a label");
            return Ref<Widget>(label);
        });
    };
    r.work = [](Sample& s) {
        Ref<CLabel> label = held<CLabel>(s.container);
        if (!label) return;
        static Ref<kit::graphics::Image> image = kit::graphics::Image::withSize(Display::getDefault().get(), 16, 16);
        label->setImage(odd() ? image.get() : nullptr);
        if (!label->isDisposed()) label->setText(odd() ? "a longer text of the label" : "short");
        if (!label->isDisposed()) painted(label.get());
    };
    r.grow = [](Sample& s) {
        if (Ref<CLabel> label = held<CLabel>(s.widget)) label->setText("a text that has grown much longer than it was");
    };
    return r;
}

// A table tree of three roots with two children each; the listener is
// told on the tree (Expand and Collapse) or on its table.
inline Sample tableTreeSample(Composite* stage) {
    return framed(stage, [](Composite* frame) {
        Ref<TableTree> tree = TableTree::create(frame, KIT::NONE);
        for (int i = 0; i < 3; ++i) {
            Ref<TableTreeItem> root = TableTreeItem::create(tree.get(), KIT::NONE);
            root->setText("root " + std::to_string(i));
            for (int j = 0; j < 2; ++j) TableTreeItem::createChild(root.get(), KIT::NONE)->setText("child");
        }
        return Ref<Widget>(tree);
    });
}

// A key as the tree's table hands it to the tree.
inline void keyToTable(TableTree* tree, int keyCode, char16_t character) {
    auto e = kit::make<kit::widgets::Event>();
    e->keyCode = keyCode;
    e->character = character;
    tree->getTable()->notifyListeners(KIT::KeyDown, e);
}

inline Row tableTreeRow(const char* name, std::function<void(TableTree*)> work) {
    Row r = row("kit::custom::TableTree", name, KIT::Expand);
    r.make = tableTreeSample;
    r.work = [work](Sample& s) {
        if (Ref<TableTree> tree = held<TableTree>(s.container)) work(tree.get());
    };
    r.listen = [](Sample& s, std::function<void(kit::events::Event*)> hook) {
        Ref<Widget> w = s.widget.lock();
        auto listener = kit::make<FunctionListener>(hook);
        for (kit::EventType type : {KIT::Expand, KIT::Collapse}) w->addListener(type, listener.get());
    };
    r.grow = [](Sample& s) {
        if (Ref<TableTree> tree = held<TableTree>(s.widget))
            for (int i = 0; i < 3; ++i)
                TableTreeItem::createChild(TableTreeItem::create(tree.get(), KIT::NONE, 0).get(), KIT::NONE);
    };
    return r;
}

inline std::vector<Row> tableTreeRows() {
    Row resized = row("kit::custom::TableTree", "its table's Resize while the tree is sized", KIT::Resize);
    resized.make = [](Composite* stage) {
        Sample s = tableTreeSample(stage);
        Ref<TableTree> tree = held<TableTree>(s.container);
        s.widget = WeakRef<Widget>(tree->getTable());
        return s;
    };
    resized.work = [](Sample& s) {
        if (Ref<TableTree> tree = held<TableTree>(s.container)) {
            const int grow = odd() ? 12 : -12;
            tree->setSize(tree->getSize().x + grow, tree->getSize().y + grow);
        }
    };
    resized.grow = [](Sample& s) {
        if (Ref<TableTree> tree = held<TableTree>(s.container)) TableTreeItem::create(tree.get(), KIT::NONE);
    };
    return {
        tableTreeRow("Expand and Collapse while Right and Left open and close a root",
                     [](TableTree* tree) {
                         TableTreeItem* root = tree->getItemCount() > 1 ? tree->getItem(1) : nullptr;
                         if (!root) return;
                         tree->setSelection({root});
                         const bool open = root->getExpanded();
                         if (!tree->isDisposed()) keyToTable(tree, open ? KIT::ARROW_LEFT : KIT::ARROW_RIGHT, 0);
                     }),
        tableTreeRow("Expand of each item while '*' opens them all",
                     [](TableTree* tree) {
                         for (const Ref<TableTreeItem>& root : tree->getItems())
                             if (!root->isDisposed()) root->setExpanded(false);
                         TableTreeItem* root = tree->getItemCount() > 0 ? tree->getItem(0) : nullptr;
                         if (!root) return;
                         tree->setSelection({root});
                         if (!tree->isDisposed()) keyToTable(tree, 0, u'*');
                     }),
        resized,
    };
}

inline std::vector<Row> linkTextRows() {
    auto linkRow = [](const char* name, kit::EventType event, std::function<void(kit::zentavo::LinkText*)> work) {
        Row r = row("kit::zentavo::LinkText", name, event);
        r.make = [](Composite* stage) {
            return framed(stage, [](Composite* frame) {
                return Ref<Widget>(kit::zentavo::LinkText::create(frame, KIT::NONE, "https://example.org/"));
            });
        };
        r.work = [work](Sample& s) {
            if (auto link = held<kit::zentavo::LinkText>(s.container)) work(link.get());
        };
        r.grow = [](Sample& s) {
            if (auto link = held<kit::zentavo::LinkText>(s.widget)) link->append(" and further");
        };
        return r;
    };
    return {
        linkRow("Modify while its link is set and laid out", KIT::Modify,
                [](kit::zentavo::LinkText* link) {
                    link->setLink(odd() ? "https://example.org/a/longer/address" : "https://example.org/");
                }),
        linkRow("Resize while a new link packs it", KIT::Resize,
                [](kit::zentavo::LinkText* link) {
                    link->setLink(odd() ? "https://example.org/a/longer/address" : "https://example.org/");
                }),
        // The owner's listener opens the address when a button is pressed
        // on the link; the press also moves the caret and takes the focus.
        // Button events are posted after their message: the display runs
        // them, as its event loop would.
        linkRow("MouseDown while a button is pressed on it", KIT::MouseDown,
                [](kit::zentavo::LinkText* link) {
                    Display* display = link->getDisplay();
                    SendMessageW(hwndOf(link), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
                    display->runDeferredEvents();
                    if (link->isDisposed()) return;
                    SendMessageW(hwndOf(link), WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
                    display->runDeferredEvents();
                }),
    };
}

// Every row of the custom widgets' own work.
inline std::vector<Row> customWorkRows() {
    std::vector<Row> all = styledTextRows();
    all.push_back(clabelRow());
    for (std::vector<Row> more : {tableTreeRows(), linkTextRows()}) all.insert(all.end(), more.begin(), more.end());
    return all;
}

}  // namespace relation_listeners
