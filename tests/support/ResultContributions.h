// The contribution managers' sequences for the result check
// (support/ResultSequences.h): actions, separators and sub-menus added,
// removed and moved (the same item taken out and put back elsewhere),
// actions renamed, hidden and disabled, and updates in between; then the
// menu or bar shows, in order, what a manager made directly with the final
// list of items shows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/KIT.h"
#include "kit/kithelper/Object.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Menu.h"
#include "kit/widgets/MenuItem.h"
#include "kit/widgets/Shell.h"
#include "kit/widgets/ToolBar.h"
#include "kit/widgets/ToolItem.h"
#include "kitx/ui/action/Action.h"
#include "kitx/ui/action/ActionContributionItem.h"
#include "kitx/ui/action/MenuManager.h"
#include "kitx/ui/action/Separator.h"
#include "kitx/ui/action/ToolBarManager.h"
#include "support/ResultSequences.h"

namespace result {

// One item as the test knows it: what it is, and the object the manager holds.
struct ContributionEntry {
    enum Kind { ACTION, SEPARATOR, SUB_MENU } kind;
    std::string label;  // the action's text or the sub-menu's
    bool enabled = true;
    bool visible = true;
    kit::Ref<kitx::ui::action::IContributionItem> item;
    kit::Ref<kitx::ui::action::Action> action;  // ACTION only
};

struct ContributionSubject {
    // Disposes both managers before the widgets, and disposes a widget only if it is not disposed
    // by then, so a widget already gone is not disposed a second time.
    ~ContributionSubject() {
        if (menuManager) menuManager->dispose();
        if (toolBarManager) toolBarManager->dispose();
        if (menu && !menu->isDisposed()) menu->dispose();
        if (bar && !bar->isDisposed()) bar->dispose();
    }
    kit::widgets::Display* display = nullptr;
    // Start sets exactly one of the two managers, and manager() relies on that. The other manager
    // stays empty, so the destructor and update skip it.
    kit::Ref<kitx::ui::action::MenuManager> menuManager;  // one of the two managers
    kit::Ref<kitx::ui::action::ToolBarManager> toolBarManager;
    kit::Ref<kit::widgets::Menu> menu;
    kit::Ref<kit::widgets::ToolBar> bar;
    // The entries are the expected content. Every operation changes the manager and this list at
    // the same index, and fresh rebuilds from this list alone.
    std::vector<ContributionEntry> entries;  // in the order the manager should hold them
    // A counter that newEntry increments before using it, so the labels of new entries never
    // repeat within one subject. The first one made is "item" or "menu" followed by text(1).
    int made = 0;  // names made so far
    // Returns the menu manager when one is set, otherwise dereferences the tool bar manager. It is
    // meant to be called only after start has set one of them.
    kitx::ui::action::ContributionManager& manager() {
        if (menuManager) return *menuManager;
        return *toolBarManager;
    }
};

// The check of a menu manager's context menu (`toolBar` false) or of a tool
// bar manager's bar, both made in `shell`.
inline Check<ContributionSubject> contributionCheck(kit::widgets::Shell* shell, bool toolBar) {
    using kit::Ref;
    using kit::kithelper::make;
    using namespace kitx::ui::action;
    using Entry = ContributionEntry;
    using Subject = ContributionSubject;
    // Start captures the display by copy, so every subject, fresh ones included, pumps events of
    // the shell's display.
    kit::widgets::Display* display = shell->getDisplay();

    // Builds the manager's object from an entry's kind and label. Only an action takes the enabled
    // flag; every kind takes the visible flag. A sub-menu gets one action of its own, "<label>
    // inside", so the sub-menu is never empty.
    auto makeItem = [](Entry& e) {
        switch (e.kind) {
        case Entry::ACTION:
            e.action = make<Action>(e.label, IAction::STYLE_PUSH_BUTTON);
            e.action->setEnabled(e.enabled);
            e.item = make<ActionContributionItem>(Ref<IAction>(e.action));
            break;
        case Entry::SEPARATOR: e.item = make<Separator>(); break;
        case Entry::SUB_MENU: {
            auto sub = make<MenuManager>(e.label, nullptr, e.label);
            sub->add(Ref<IAction>(make<Action>(e.label + " inside", IAction::STYLE_PUSH_BUTTON)));
            e.item = sub;
            break;
        }
        }
        e.item->setVisible(e.visible);
    };
    // Shared by make and fresh. It adds every item to the manager first and creates the menu or
    // bar after, then runs one update(false). A fresh subject therefore holds its final items
    // without any of the edits the changed one went through.
    auto start = [=](std::vector<Entry> entries) {
        auto s = std::make_unique<Subject>();
        s->display = display;
        if (toolBar) {
            s->toolBarManager = make<ToolBarManager>();
        } else {
            s->menuManager = make<MenuManager>();
        }
        for (Entry& e : entries) {
            makeItem(e);
            s->manager().add(e.item);
        }
        s->entries = std::move(entries);
        if (toolBar) {
            s->bar = s->toolBarManager->createControl(shell);
            // The fixed 400 by 40 bounds let the tool item bounds and preferred size of the
            // changed bar and the fresh bar be compared.
            s->bar->setBounds(0, 0, 400, 40);
        } else {
            s->menu = s->menuManager->createContextMenu(shell);
        }
        s->manager().update(false);
        return s;
    };
    // Passes force unchanged to whichever of the two managers the subject holds.
    auto update = [](Subject& s, bool force) {
        if (s.menuManager)
            s.menuManager->update(force);
        else
            s.toolBarManager->update(force);
    };
    auto newEntry = [toolBar](Subject& s, Steps& steps) {
        Entry e{Entry::ACTION, "", true, true, nullptr, nullptr};
        // A tool bar draws from five values and a menu from six. Value 4 becomes a separator,
        // value 5 a sub-menu, and anything lower an action, so a tool bar manager never gets a
        // sub-menu.
        const int kind = steps.below(toolBar ? 5 : 6);  // sub-menus only in menus
        e.kind = kind == 5 ? Entry::SUB_MENU : kind == 4 ? Entry::SEPARATOR : Entry::ACTION;
        e.label = (e.kind == Entry::SUB_MENU ? "menu" : "item") + text(++s.made);
        return e;
    };
    // Names an entry in the step notes: a separator has no label, so it is written as the word
    // separator; any other entry as its label in quotes.
    auto describe = [](const Entry& e) {
        return e.kind == Entry::SEPARATOR ? std::string("separator") : "\"" + e.label + "\"";
    };

    Check<Subject> check;
    check.steps = 12;
    check.make = [=] {
        std::vector<Entry> entries;
        // Every sequence starts from three enabled, visible actions labelled a, b and c.
        for (const char* name : {"a", "b", "c"}) entries.push_back(Entry{Entry::ACTION, name, true, true, {}, {}});
        return start(std::move(entries));
    };
    check.operations = {
        {"add", 3,
         [=](Subject& s, Steps& steps) {
             Entry e = newEntry(s, steps);
             makeItem(e);
             // The position may equal the current count, so the insert can append at the end. The
             // entry is inserted at the same index so the list mirrors the manager.
             const int at = steps.below(static_cast<int>(s.entries.size()) + 1);
             steps.note("insert(" + text(at) + ", " + describe(e) + ")");
             s.manager().insert(at, e.item);
             s.entries.insert(s.entries.begin() + at, e);
         }},
        {"remove", 2,
         [=](Subject& s, Steps& steps) {
             // On an empty list there is no item to pick, so the step does nothing and records no
             // note.
             if (s.entries.empty()) return;
             const int at = steps.below(static_cast<int>(s.entries.size()));
             steps.note("remove(item " + text(at) + ")");
             s.manager().remove(s.entries[static_cast<size_t>(at)].item);
             s.entries.erase(s.entries.begin() + at);
         }},
        {"move", 4,
         [=](Subject& s, Steps& steps) {
             if (s.entries.empty()) return;
             const int from = steps.below(static_cast<int>(s.entries.size()));
             // Both positions are drawn from the count before the removal, so to is at most the
             // new count. For example, with 3 entries, from 0 and to 2: after the remove 2 are
             // left, and insert(2) appends.
             const int to = steps.below(static_cast<int>(s.entries.size()));
             steps.note("remove(item " + text(from) + "); insert(" + text(to) + ", it)");
             // A copy, not a reference, because erasing the entry at from would invalidate a
             // reference into the vector.
             Entry e = s.entries[static_cast<size_t>(from)];
             s.manager().remove(e.item);
             s.entries.erase(s.entries.begin() + from);
             s.manager().insert(to, e.item);
             s.entries.insert(s.entries.begin() + to, e);
         }},
        {"rename", 1,
         [=](Subject& s, Steps& steps) {
             if (s.entries.empty()) return;
             Entry& e = s.entries[static_cast<size_t>(steps.below(static_cast<int>(s.entries.size())))];
             // Only actions carry text that can change. Landing on a separator or a sub-menu makes
             // this step a no-op without a note.
             if (e.kind != Entry::ACTION) return;
             // Each rename appends a prime, so "a" becomes "a'" and then "a''".
             const std::string to = e.label + "'";
             steps.note("action " + describe(e) + " setText(\"" + to + "\")");
             e.label = to;
             e.action->setText(to);
         }},
        {"enable", 1,
         [=](Subject& s, Steps& steps) {
             if (s.entries.empty()) return;
             Entry& e = s.entries[static_cast<size_t>(steps.below(static_cast<int>(s.entries.size())))];
             if (e.kind != Entry::ACTION) return;
             // The expected state is toggled first, so the note records the value that is then
             // passed to setEnabled.
             e.enabled = !e.enabled;
             steps.note("action " + describe(e) + " setEnabled(" + (e.enabled ? "true" : "false") + ")");
             e.action->setEnabled(e.enabled);
         }},
        {"hide", 1,
         [=](Subject& s, Steps& steps) {
             if (s.entries.empty()) return;
             Entry& e = s.entries[static_cast<size_t>(steps.below(static_cast<int>(s.entries.size())))];
             // Any kind can be hidden. markDirty follows because the fresh subject gets its
             // visibility only from makeItem, before the item is added.
             e.visible = !e.visible;
             steps.note("item " + describe(e) + " setVisible(" + (e.visible ? "true" : "false") + "); markDirty()");
             e.item->setVisible(e.visible);
             s.manager().markDirty();
         }},
        {"update", 3,
         [=](Subject& s, Steps& steps) {
             const bool force = steps.chance(20);
             steps.note(std::string("update(") + (force ? "true" : "false") + ")");
             update(s, force);
         }},
    };
    check.fresh = [=](Subject& changed) {
        // Works on a copy of the entries. makeItem runs again in start and replaces the copied
        // item and action with new objects, leaving the changed subject's own objects untouched.
        std::vector<Entry> entries = changed.entries;
        return start(std::move(entries));
    };
    // What showing the menu or laying out the bar runs: an update of what changed.
    check.settle = [=](Subject& s) {
        // A non-forced update, then up to 1000 pending events dispatched, stopping as soon as
        // readAndDispatch reports none.
        update(s, false);
        for (int i = 0; i < 1000 && s.display->readAndDispatch(); ++i) {
        }
    };
    // Writes one line per widget: a separator as "| ", any other item as its text plus "
    // (disabled)" when disabled. A menu item with a cascade also gets the cascade's item count in
    // brackets, for example "a b (disabled) | menu4 [1] ".
    auto shown = [](Subject& s) {
        std::string texts;
        if (s.menu) {
            for (const auto& item : s.menu->getItems()) {
                if (item->getStyle() & kit::KIT::SEPARATOR)
                    texts += "| ";
                else
                    texts += item->getText() + (item->getEnabled() ? "" : " (disabled)") +
                             (item->getMenu() ? " [" + text(item->getMenu()->getItemCount()) + "]" : "") + " ";
            }
        } else {
            // Tool items never carry a cascade, so only text, state and separators are written for
            // them.
            for (const auto& item : s.bar->getItems())
                texts += (item->getStyle() & kit::KIT::SEPARATOR)
                             ? std::string("| ")
                             : item->getText() + (item->getEnabled() ? "" : " (disabled)") + " ";
        }
        return texts;
    };
    check.queries = {
        {"items shown in order", shown},
        {"manager's items", [](Subject& s) { return text(static_cast<int>(s.manager().getItems().size())); }},
        {"items shown after another update",
         [=](Subject& s) {
             // A second non-forced update must leave the widget as it was, so this answer must
             // match the first query's.
             update(s, false);
             return shown(s);
         }},
    };
    if (toolBar) {
        // These two queries exist only for tool bars: each tool item's x, y, width and height in
        // order, and the bar's preferred size.
        check.queries.push_back({"tool item bounds", [](Subject& s) {
                                     std::string all;
                                     for (const auto& item : s.bar->getItems()) {
                                         const auto r = item->getBounds();
                                         all += text(r.x, r.y, r.width, r.height) + "; ";
                                     }
                                     return all;
                                 }});
        check.queries.push_back({"bar's preferred size", [](Subject& s) {
                                     const auto p = s.bar->computeSize(kit::KIT::DEFAULT, kit::KIT::DEFAULT, true);
                                     return text(p.x, p.y);
                                 }});
    }
    return check;
}

}  // namespace result
