// The Products menu's actions: each opens one of the maker's product pages,
// with the tracking query, in the default browser. The main window makes
// them for its menu with its configuration.
#pragma once

#include "kitx/ui/action/Action.h"
#include "ql/config/Config.h"

namespace ql::ProductsAction {

using kit::kithelper::Ref;

class LumistoAction : public kitx::ui::action::Action {
public:
    explicit LumistoAction(Ref<config::Config> config);
    void run() override;

private:
    Ref<config::Config> config_;
};

class TessivoAction : public kitx::ui::action::Action {
public:
    explicit TessivoAction(Ref<config::Config> config);
    void run() override;

private:
    Ref<config::Config> config_;
};

// The product page's address + the tracking query of the Products menu
// (the bare address without a configuration).
std::string productUrl(config::Config* config, const std::string& address);

}  // namespace ql::ProductsAction
