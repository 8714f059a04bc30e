// Every number parameter of the custom widgets at its limits: each public
// operation with a number parameter (LimitCalls.inc, generated from the
// headers) on a live widget with content, once per parameter with each
// extreme, then laid out and painted. Each must end in an answer
// (support/LimitCalls.h).
#include <gtest/gtest.h>

#include "CustomSamples.h"
#include "LimitCalls.inc"

using namespace api_calls;
using kit::KIT;
using namespace kit::custom;
using kit::widgets::Composite;
using kit::widgets::Widget;

kit::graphics::Device* api_calls::sampleDevice() { return sampleDisplay(); }

namespace {

using custom_samples::customContent;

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
