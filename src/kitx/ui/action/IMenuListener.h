// Told before a menu manager's menu shows (and, for IMenuListener2, after it hides).
#pragma once

#include "kit/kithelper/Object.h"

namespace kitx::ui::action {

class IMenuManager;

class IMenuListener : public virtual kit::kithelper::Object {
public:
    virtual void menuAboutToShow(IMenuManager* manager) = 0;
};

class IMenuListener2 : public virtual IMenuListener {
public:
    virtual void menuAboutToHide(IMenuManager* manager) = 0;
};

}  // namespace kitx::ui::action
