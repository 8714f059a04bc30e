// Every number parameter of the custom widgets at its limits: each public
// operation with a number parameter (LimitCalls.inc, generated from the
// headers) on a live widget with content, once per parameter with each
// extreme, then laid out and painted. Each must end in an answer
// (support/LimitCalls.h).
#include <gtest/gtest.h>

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
template <>
struct Live<kit::printing::Printer> {
    static kit::printing::Printer* get(Fixture&) { return nullptr; }
};
template <>
struct Live<kit::custom::TableTree> {
    static kit::custom::TableTree* get(Fixture& f) {
        return kept(f, kit::custom::TableTree::create(sampleShell(), kit::KIT::NONE));
    }
};
template <>
struct Live<kit::custom::TableTreeItem> {
    static kit::custom::TableTreeItem* get(Fixture& f) {
        return kept(f, kit::custom::TableTreeItem::create(
                           kit::custom::TableTree::create(sampleShell(), kit::KIT::NONE).get(), kit::KIT::NONE));
    }
};
template <>
struct Live<kit::custom::Bullet> {
    static kit::custom::Bullet* get(Fixture& f) {
        return kept(f, kit::make<kit::custom::Bullet>(kit::make<kit::custom::StyleRange>()));
    }
};
}  // namespace api_calls

#include "LimitCalls.inc"

using namespace api_calls;
using kit::KIT;
using namespace kit::custom;
using kit::widgets::Composite;
using kit::widgets::Widget;

kit::graphics::Device* api_calls::sampleDevice() { return sampleDisplay(); }

namespace {

// The custom widgets' content: text, labels, a tree of rows.
const content::Content& customContent() {
    static const content::Content c = {[](Widget* w) -> std::optional<int> {
                                           if (auto* t = dynamic_cast<StyledText*>(w))
                                               return t->setText(content::kText),
                                                      static_cast<int>(content::kText.size());
                                           if (auto* l = dynamic_cast<CLabel*>(w)) return l->setText("abc"), 3;
                                           if (auto* t = dynamic_cast<TableTree*>(w)) {
                                               for (int i = 0; i < 3; ++i) {
                                                   Ref<TableTreeItem> item = TableTreeItem::create(t, KIT::NONE);
                                                   item->setText("node");
                                                   TableTreeItem::createChild(item.get(), KIT::NONE)->setText("leaf");
                                               }
                                               return 3;
                                           }
                                           return std::nullopt;
                                       },
                                       [](Widget* w) {
                                           if (auto* t = dynamic_cast<StyledText*>(w)) return t->setText("a"), true;
                                           if (auto* l = dynamic_cast<CLabel*>(w)) return l->setText(""), true;
                                           if (auto* t = dynamic_cast<TableTree*>(w)) return t->removeAll(), true;
                                           if (auto* i = dynamic_cast<TableTreeItem*>(w))
                                               return i->getParent()->removeAll(), true;
                                           return false;
                                       }};
    return c;
}

LimitSample custom(std::function<Ref<Widget>(Composite*)> make) {
    return widgetLimit(std::move(make), {&customContent(), &content::widgetsContent()});
}

// A styled text taller than its window, scrolled to its last line, with a
// top margin: positions there are far from the first line's, and the margin
// is counted in every y.
const content::Content& scrolledContent() {
    static const content::Content c = {[](Widget* w) -> std::optional<int> {
                                           auto* t = dynamic_cast<StyledText*>(w);
                                           if (!t) return std::nullopt;
                                           std::string text;
                                           for (int i = 0; i < 12; ++i) text += content::kText + "\n";
                                           t->setText(text);
                                           t->setMargins(0, 12, 0, 0);
                                           t->setTopIndex(t->getLineCount() - 1);
                                           return static_cast<int>(text.size());
                                       },
                                       [](Widget*) { return false; }};
    return c;
}

// The scrolled text answers the text's own questions about positions (line
// at a y, offset at a point...); what changes the text is tried on the
// first sample, where it costs less.
LimitSample scrolledText() {
    LimitSample s =
        widgetLimit([](Composite* p) { return StyledText::create(p, KIT::MULTI | KIT::BORDER | KIT::V_SCROLL); },
                    {&scrolledContent(), &customContent(), &content::widgetsContent()});
    s.tries = [](const LimitCall& c) { return c.reads && c.key.rfind("StyledText.", 0) == 0; };
    return s;
}

const LimitSamples& limitSamples() {
    static const LimitSamples s = {
        {"kit::custom::CLabel", custom([](Composite* p) { return CLabel::create(p, KIT::NONE); })},
        {"kit::custom::SashForm", custom([](Composite* p) { return SashForm::create(p, KIT::HORIZONTAL); })},
        {"kit::custom::StyledText", custom([](Composite* p) {
             return StyledText::create(p, KIT::MULTI | KIT::WRAP | KIT::BORDER | KIT::V_SCROLL);
         })},
        {"kit::custom::StyledText scrolled, top margin", scrolledText()},
        {"kit::custom::TableTree", custom([](Composite* p) { return TableTree::create(p, KIT::NONE); })},
        {"kit::custom::TableTreeItem", custom([](Composite* p) -> Ref<Widget> {
             Ref<TableTree> tree = TableTree::create(p, KIT::NONE);
             content::fill(tree.get(), {&customContent()});
             return tree->getItems()[1];
         })},
        {"kit::zentavo::LinkText",
         custom([](Composite* p) { return kit::zentavo::LinkText::create(p, KIT::NONE, "https://example.invalid/"); })},
    };
    return s;
}

// PENDING: faults this table finds in files changed on other branches at
// the same time ("fixed on another branch": the entry goes once that branch
// has landed, and the test says so), and open ones with their reason.
const std::vector<supervised::Pending>& pendingLimits() {
    static const std::vector<supervised::Pending> p = {};
    return p;
}

}  // namespace

QL_LIMIT_TESTS(CustomLimits, "custom")

int main(int argc, char** argv) { return supervised::main(argc, argv); }
