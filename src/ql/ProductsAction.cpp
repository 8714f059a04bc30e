/*
 * Defines the two Products menu actions: each run passes a product page's address through
 * productUrl and has the configuration open the result in the default browser, so neither action
 * opens anything when no configuration was given.
 */
#include "ql/ProductsAction.h"

#include "ql/Actions.h"
#include "ql/texts/HiddenTexts.h"

namespace ql::ProductsAction {

std::string productUrl(config::Config* config, const std::string& address) {
    // The tracking query is appended directly after the address, with no separator added here.
    return address + (config ? config->getTrackingQuery("menu&products") : std::string());
}

namespace {
// Opens the page through the configuration; nothing without one.
void openProduct(const Ref<config::Config>& config, const std::string& address) {
    if (config) config->openInDefaultBrowser(productUrl(config.get(), address));
}
}  // namespace

LumistoAction::LumistoAction(Ref<config::Config> config)
    : Action("&Lumisto", Actions::storedIcon("lumisto16.png")), config_(std::move(config)) {}

void LumistoAction::run() { openProduct(config_, texts::lumistoAddress()); }

TessivoAction::TessivoAction(Ref<config::Config> config)
    : Action("&Tessivo", Actions::storedIcon("tessivo16.png")), config_(std::move(config)) {}

void TessivoAction::run() { openProduct(config_, texts::tessivoAddress()); }

}  // namespace ql::ProductsAction
