// The factories' operations on real controls.
#include "kit/widgets/Composite.h"
#include "kitx/ui/layout/GridDataFactory.h"
#include "kitx/ui/layout/GridLayoutFactory.h"
#include "kitx/ui/layout/LayoutConstants.h"
#include "kitx/ui/layout/LayoutGenerator.h"

namespace kitx::ui::layout {

// Each call hands the control its own copy, so controls never share one GridData and later changes
// to the factory do not reach controls already set up.
void GridDataFactory::applyTo(kit::widgets::Control* control) const { control->setLayoutData(create()); }

Ref<GridLayoutFactory> GridLayoutFactory::fillDefaults() {
    auto prototype = kit::make<GridLayout>();
    prototype->marginWidth = prototype->marginHeight = 0;
    // The spacing is measured from the dialog font on the first use of LayoutConstants; the
    // point's values are copied into the prototype.
    const kit::graphics::Point& gaps = LayoutConstants::getSpacing();
    prototype->horizontalSpacing = gaps.x;
    prototype->verticalSpacing = gaps.y;
    return kit::make<GridLayoutFactory>(prototype);
}

void GridLayoutFactory::applyTo(kit::widgets::Composite* composite) const { composite->setLayout(create()); }

void GridLayoutFactory::generateLayout(kit::widgets::Composite* composite) const {
    applyTo(composite);
    LayoutGenerator::generate(composite);
}

}  // namespace kitx::ui::layout
