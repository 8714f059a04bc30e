// A contribution manager whose widget is a tool bar.
#pragma once

#include "kitx/ui/action/IContributionManager.h"

namespace kitx::ui::action {

class IToolBarManager : public virtual IContributionManager {};

}  // namespace kitx::ui::action
