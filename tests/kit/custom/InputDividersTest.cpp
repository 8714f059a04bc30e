// A sash form's sash dragged with the real pointer (support/InputDividers.h):
// the sash tells the drag with detail DRAG and the release with detail 0,
// and the form gives the two controls beside it the new split.
#include <gtest/gtest.h>

#include "kit/custom/SashForm.h"
#include "kit/widgets/Composite.h"
#include "support/InputDividers.h"

namespace kit::custom {
namespace {

using namespace kit::widgets;

// Checks, for a horizontal and a vertical sash form, that dragging its one sash by delta pixels
// resplits the two panes. Each row builds a 300 by 200 form with two equal panes, records the
// sash's Selection events in a listener that the row's build and check steps share, drags from the
// sash's centre along the form's axis, then compares the recorded events, the sash position and
// the pane sizes. input::run drives the rows and returns their failure texts.
constexpr int delta = 40;

input::Row sashFormRow(const char* name, int orientation) {
    const bool vertical = orientation == KIT::VERTICAL;
    // Held through a shared pointer so that the build and check lambdas, which capture by copy,
    // see the same listener slot.
    auto moves = std::make_shared<Ref<input::SashMoves>>();
    // Returns the first Sash among the form's children, or null when it has none.
    auto sashOf = [](Control* form) -> Sash* {
        for (const Ref<Control>& c : static_cast<Composite*>(form)->getChildren())
            if (auto* sash = dynamic_cast<Sash*>(c.get())) return sash;
        return nullptr;
    };
    return input::Row{
        name,
        [=](Shell* s) {
            Ref<SashForm> form = SashForm::create(s, orientation);
            form->setBounds(0, 0, 300, 200);
            for (int i = 0; i < 2; ++i) Composite::create(form.get(), KIT::NONE);
            form->setWeights({1, 1});
            form->layout();
            *moves = kit::make<input::SashMoves>();
            if (Sash* sash = sashOf(form.get())) sash->addListener(KIT::Selection, moves->get());
            return Ref<Control>(form);
        },
        {},
        {},
        [=](Control* c) {
            Sash* sash = sashOf(c);
            if (!sash) return false;
            const auto b = sash->getBounds();
            // Only the coordinate along the form's axis changes: a horizontal form is dragged
            // delta pixels right, a vertical one delta pixels down.
            return input::drag(c, POINT{b.x + b.width / 2, b.y + b.height / 2}, vertical ? 0 : delta,
                               vertical ? delta : 0);
        },
        [=](Control* c, const input::Log&) -> std::string {
            // The form's own listener, made first, moves the sash before
            // the row's is told: the row checks the proposals and the split.
            const std::vector<input::SashMove>& told = (*moves)->moves;
            auto along = [&](const input::SashMove& m) { return vertical ? m.y : m.x; };
            const std::vector<Ref<Control>> children = static_cast<Composite*>(c)->getChildren();
            Control* first = nullptr;
            Control* second = nullptr;
            for (const Ref<Control>& child : children)
                if (!dynamic_cast<Sash*>(child.get())) (first ? second : first) = child.get();
            Sash* sash = sashOf(c);
            if (!first || !second || !sash) return "the form lost a control or its sash";
            const auto a = first->getBounds(), b = second->getBounds(), s = sash->getBounds();
            const int firstSize = vertical ? a.height : a.width, secondSize = vertical ? b.height : b.width;
            const int sashAt = vertical ? s.y : s.x;
            // At least two events are needed, with the drag's DRAG first and the release's 0 last.
            if (told.size() < 2 || told.back().detail != 0 || told.front().detail != KIT::DRAG)
                return "Selection events " + input::sashMovesText(told) +
                       "; a press with detail DRAG and a release with detail 0 expected";
            if (along(told.back()) != sashAt)
                return "the sash is at " + std::to_string(sashAt) + ", the release proposed " +
                       std::to_string(along(told.back()));
            // Starting from equal panes, moving delta from the second pane to the first makes the
            // difference 2 * 40 = 80; one pixel either way is accepted to allow for rounding in
            // the split.
            if (firstSize - secondSize != 2 * delta && firstSize - secondSize != 2 * delta + 1 &&
                firstSize - secondSize != 2 * delta - 1)
                return "the split is " + std::to_string(firstSize) + " and " + std::to_string(secondSize) + ", " +
                       std::to_string(delta) +
                       " moved from the second to the first expected (told: " + input::sashMovesText(told) + ")";
            const std::vector<int> weights = static_cast<SashForm*>(c)->getWeights();
            // The first weight must now exceed the second, since the first pane is the larger.
            if (weights.size() != 2 || weights[0] <= weights[1]) return "the weights do not follow the split";
            return {};
        }};
}

TEST(InputDividers, ASashFormsSashDraggedSplitsTheFormAnew) {
    Ref<Display> display = Display::getDefault();
    for (const std::string& failure :
         input::run(display.get(), {sashFormRow("a horizontal sash form's sash dragged right", KIT::HORIZONTAL),
                                    sashFormRow("a vertical sash form's sash dragged down", KIT::VERTICAL)}))
        ADD_FAILURE() << failure;
}

}  // namespace
}  // namespace kit::custom
