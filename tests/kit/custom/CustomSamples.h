// What the custom widgets' integer and sample state tests share: the live
// arguments their generated tables ask for, and the widgets' content (text,
// labels, a tree of rows). Included before the table (LimitCalls.inc).
#pragma once

#include "kit/custom/CLabel.h"
#include "kit/custom/SashForm.h"
#include "kit/custom/StyleRange.h"
#include "kit/custom/StyledText.h"
#include "kit/custom/TableTree.h"
#include "kit/custom/TableTreeItem.h"
#include "kit/printing/Printer.h"
#include "kit/zentavo/LinkText.h"
#include "support/ContentCalls.h"
#include "support/DisposedWidgets.h"

namespace api_calls {
// Live<T>::get supplies the live argument of type T that a generated call needs. For Printer that
// argument is null.
template <>
struct Live<kit::printing::Printer> {
    static kit::printing::Printer* get(Fixture&) { return nullptr; }
};
template <>
struct Live<kit::custom::TableTree> {
    // A new tree on sampleShell() with NONE style. kept takes the fixture and the new object and
    // returns the raw pointer.
    static kit::custom::TableTree* get(Fixture& f) {
        return kept(f, kit::custom::TableTree::create(sampleShell(), kit::KIT::NONE));
    }
};
template <>
struct Live<kit::custom::TableTreeItem> {
    static kit::custom::TableTreeItem* get(Fixture& f) {
        // Each item gets its own fresh TableTree, and only the item goes through kept.
        return kept(f, kit::custom::TableTreeItem::create(
                           kit::custom::TableTree::create(sampleShell(), kit::KIT::NONE).get(), kit::KIT::NONE));
    }
};
template <>
struct Live<kit::custom::Bullet> {
    static kit::custom::Bullet* get(Fixture& f) {
        // A Bullet is built around a fresh, default StyleRange.
        return kept(f, kit::make<kit::custom::Bullet>(kit::make<kit::custom::StyleRange>()));
    }
};
}  // namespace api_calls

namespace custom_samples {

using kit::KIT;
using kit::widgets::Widget;

// The custom widgets' content: text, labels, a tree of rows.
inline const content::Content& customContent() {
    // There are two lambdas. The first fills a widget and returns how much content it now holds,
    // or nullopt for a type it does not know. The second empties a widget and returns true, or
    // false for a type it does not know.
    static const content::Content c = {
        [](Widget* w) -> std::optional<int> {
            // The comma operator sets the text first, then yields its length as the count.
            if (auto* t = dynamic_cast<kit::custom::StyledText*>(w))
                return t->setText(content::kText), static_cast<int>(content::kText.size());
            // CLabel gets "abc", so the count is 3.
            if (auto* l = dynamic_cast<kit::custom::CLabel*>(w)) return l->setText("abc"), 3;
            if (auto* t = dynamic_cast<kit::custom::TableTree*>(w)) {
                // Three top-level "node" items, each with one "leaf" child, make six items. The
                // count returned is the three top-level rows.
                for (int i = 0; i < 3; ++i) {
                    kit::Ref<kit::custom::TableTreeItem> item = kit::custom::TableTreeItem::create(t, KIT::NONE);
                    item->setText("node");
                    kit::custom::TableTreeItem::createChild(item.get(), KIT::NONE)->setText("leaf");
                }
                return 3;
            }
            return std::nullopt;
        },
        [](Widget* w) {
            // StyledText is reduced to the one-character "a" rather than to empty text.
            if (auto* t = dynamic_cast<kit::custom::StyledText*>(w)) return t->setText("a"), true;
            if (auto* l = dynamic_cast<kit::custom::CLabel*>(w)) return l->setText(""), true;
            if (auto* t = dynamic_cast<kit::custom::TableTree*>(w)) return t->removeAll(), true;
            // An item is emptied through its tree: removeAll on getParent() clears every item,
            // this one included.
            if (auto* i = dynamic_cast<kit::custom::TableTreeItem*>(w)) return i->getParent()->removeAll(), true;
            return false;
        }};
    // The static is built once on the first call and then shared by every caller.
    return c;
}

}  // namespace custom_samples
