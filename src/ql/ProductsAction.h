// The Products menu's actions: each opens one of the maker's product pages,
// with the tracking query, in the default browser.
#pragma once

#include "kitx/ui/action/Action.h"

namespace ql::ProductsAction {

using kit::kithelper::Ref;

class LumistoAction : public kitx::ui::action::Action {
public:
    LumistoAction();
    void run() override;
};

class TessivoAction : public kitx::ui::action::Action {
public:
    TessivoAction();
    void run() override;
};

Ref<LumistoAction>& lumistoAction();
Ref<TessivoAction>& tessivoAction();

// The product page's address + the tracking query of the Products menu.
std::string productUrl(const std::string& address);

}  // namespace ql::ProductsAction
