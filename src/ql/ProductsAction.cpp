#include "ql/ProductsAction.h"

#include "ql/Actions.h"
#include "ql/config/Config.h"
#include "ql/texts/HiddenTexts.h"

namespace ql::ProductsAction {

using kit::kithelper::make;

std::string productUrl(const std::string& address) {
    const auto& config = config::Config::instance();
    return address + (config ? config->getTrackingQuery("menu&products") : std::string());
}

LumistoAction::LumistoAction() : Action("&Lumisto", Actions::storedIcon("lumisto16.png")) {}

void LumistoAction::run() { config::Config::openInDefaultBrowser(productUrl(texts::lumistoAddress())); }

TessivoAction::TessivoAction() : Action("&Tessivo", Actions::storedIcon("tessivo16.png")) {}

void TessivoAction::run() { config::Config::openInDefaultBrowser(productUrl(texts::tessivoAddress())); }

Ref<LumistoAction>& lumistoAction() {
    static Ref<LumistoAction> action = make<LumistoAction>();
    return action;
}
Ref<TessivoAction>& tessivoAction() {
    static Ref<TessivoAction> action = make<TessivoAction>();
    return action;
}

namespace {
[[maybe_unused]] const bool created = (lumistoAction(), tessivoAction(), true);
}  // namespace

}  // namespace ql::ProductsAction
