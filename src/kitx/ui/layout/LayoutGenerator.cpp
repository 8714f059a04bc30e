/*
 * Picks default grid data for a control from its dynamic type, its class name and its style bits,
 * and applies it to the children of a composite that have none. Buttons and composites with a grid
 * layout are handled first by type. Everything else is looked up by exact class name in a table
 * that says whether the kind has text and reports edits, and the style then decides grabbing,
 * alignment and size hints.
 */
#include "kitx/ui/layout/LayoutGenerator.h"

#include <algorithm>
#include <string_view>

#include "kit/KIT.h"
#include "kit/kithelper/exceptions.h"
#include "kit/layout/GridLayout.h"
#include "kit/widgets/Button.h"
#include "kit/widgets/Composite.h"
#include "kitx/ui/layout/LayoutConstants.h"

namespace kitx::ui::layout {
namespace {

using kit::KIT;
using Grab = GridData::Grab;

struct ControlKind {
    std::string_view className;
    bool hasText;  // the control has a text setter
    bool reportsEdits;  // the control sends Modify events
};

// Matched by the exact string className returns, so a class name missing here raises in kindOf
// even when the class derives from a listed one.
constexpr ControlKind controlKinds[] = {
    {"kit.custom.CCombo", true, true},        {"kit.custom.StyledText", true, true},
    {"kit.widgets.Combo", true, true},        {"kit.widgets.Text", true, true},
    {"kit.widgets.Spinner", false, true},     {"kit.custom.CLabel", true, false},
    {"kit.widgets.Button", true, false},      {"kit.widgets.Decorations", true, false},
    {"kit.widgets.Group", true, false},       {"kit.widgets.Label", true, false},
    {"kit.widgets.Link", true, false},        {"kit.widgets.Shell", true, false},
    {"kit.custom.CBanner", false, false},     {"kit.custom.CTabFolder", false, false},
    {"kit.custom.SashForm", false, false},    {"kit.custom.ScrolledComposite", false, false},
    {"kit.custom.TableCursor", false, false}, {"kit.custom.TableTree", false, false},
    {"kit.custom.ViewForm", false, false},    {"kit.opengl.GLCanvas", false, false},
    {"kit.widgets.Canvas", false, false},     {"kit.widgets.Composite", false, false},
    {"kit.widgets.Control", false, false},    {"kit.widgets.CoolBar", false, false},
    {"kit.widgets.DateTime", false, false},   {"kit.widgets.ExpandBar", false, false},
    {"kit.widgets.List", false, false},       {"kit.widgets.ProgressBar", false, false},
    {"kit.widgets.Sash", false, false},       {"kit.widgets.Scale", false, false},
    {"kit.widgets.Scrollable", false, false}, {"kit.widgets.Slider", false, false},
    {"kit.widgets.TabFolder", false, false},  {"kit.widgets.Table", false, false},
    {"kit.widgets.ToolBar", false, false},    {"kit.widgets.Tree", false, false},
};

const ControlKind& kindOf(const std::string& className) {
    for (const ControlKind& kind : controlKinds)
        if (kind.className == className) return kind;
    throw kit::kithelper::RuntimeException("kitx\\ui\\layout\\LayoutGenerator:" + std::to_string(__LINE__) +
                                           " Control was not found for reflection info: " + className);
}

// The member pointer picks which grab flag to read; children whose layout data is missing or not
// GridData count as not grabbing.
bool anyChildGrabs(kit::widgets::Composite* composite, bool GridData::*grab) {
    for (const auto& child : composite->getChildren()) {
        auto* data = dynamic_cast<GridData*>(child->getLayoutData().get());
        if (data && data->*grab) return true;
    }
    return false;
}

}  // namespace

Ref<GridDataFactory> LayoutGenerator::nonWrappingLabelData() {
    // Built once and shared; callers take copy() before changing it, since every setter changes
    // this prototype in place.
    static const Ref<GridDataFactory> prototype =
        GridDataFactory::fillDefaults()->align(KIT::BEGINNING, KIT::CENTER)->grab(Grab::none, Grab::none);
    return prototype;
}

void LayoutGenerator::generate(kit::widgets::Composite* composite) {
    for (const auto& child : composite->getChildren())
        if (!child->getLayoutData()) defaultsFor(child.get())->applyTo(child.get());
}

Ref<GridDataFactory> LayoutGenerator::defaultsFor(kit::widgets::Control* control) {
    std::string className = control->className();
    int style = control->getStyle();
    if (dynamic_cast<kit::widgets::Button*>(control)) {
        // A copy, so the caller may change the returned factory without touching the shared
        // prototype.
        if (style & KIT::CHECK) return nonWrappingLabelData()->copy();
        kit::graphics::Point size = control->computeSize(KIT::DEFAULT, KIT::DEFAULT, true);
        const kit::graphics::Point& least = LayoutConstants::getMinButtonSize();
        // Push buttons fill their cell across with a hint no smaller than the least button size: a
        // computed 40 x 25 with a least size of 92 x 0 gives a hint of 92 x 25.
        return GridDataFactory::fillDefaults()
            ->align(KIT::FILL, KIT::CENTER)
            ->hint(std::max(size.x, least.x), std::max(size.y, least.y));
    }
    if (auto* composite = dynamic_cast<kit::widgets::Composite*>(control)) {
        // A nested grid composite grabs in each direction in which any of its children's grid data
        // grabs; other composites fall through to the table.
        if (dynamic_cast<kit::layout::GridLayout*>(composite->getLayout().get())) {
            return GridDataFactory::fillDefaults()->grab(
                Grab{anyChildGrabs(composite, &GridData::grabExcessHorizontalSpace)},
                Grab{anyChildGrabs(composite, &GridData::grabExcessVerticalSpace)});
        }
    }
    const ControlKind& kind = kindOf(className);
    bool wrapping = (style & KIT::WRAP) != 0;
    bool hScroll = (style & KIT::H_SCROLL) != 0;
    bool vScroll = (style & KIT::V_SCROLL) != 0;
    bool userEditable = !(style & KIT::READ_ONLY) && kind.hasText && kind.reportsEdits;
    // Editable multi-line text always scrolls vertically, and horizontally too unless it wraps.
    if (userEditable && (style & KIT::MULTI)) {
        vScroll = true;
        if (!wrapping) hScroll = true;
    }
    bool wrapsText = wrapping && kind.hasText;
    // Scrolling controls ask for the default width, wrapping text for the wrap width, others for
    // their natural size.
    int hHint = hScroll ? defaultSize.x : wrapsText ? wrapSize : KIT::DEFAULT;
    bool centred = kind.hasText && !vScroll && !wrapping && !userEditable;
    // A plain Label ends up filled across and centred vertically with no grab; an editable
    // multi-line Text grabs both ways, fills both ways and hints 150 x 150.
    return GridDataFactory::fillDefaults()
        ->grab(Grab{hScroll || wrapsText}, Grab{vScroll})
        ->align(KIT::FILL, centred ? KIT::CENTER : KIT::FILL)
        ->hint(hHint, vScroll ? defaultSize.y : KIT::DEFAULT);
}

}  // namespace kitx::ui::layout
