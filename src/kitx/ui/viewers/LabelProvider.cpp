/*
 * Implements the listener bookkeeping shared by label providers, plus the default provider that
 * gives text only. Listeners sit in an identity list. fireLabelProviderChanged passes a snapshot
 * of that list to notifySafely, so a listener that throws does not stop the others. dispose
 * empties the list.
 */
#include "kitx/ui/viewers/LabelProvider.h"

#include "kit/kithelper/Object.h"
#include "kitx/ui/viewers/SafeNotify.h"

namespace kitx::ui::viewers {

using kit::kithelper::cast;

void BaseLabelProvider::addListener(const Ref<ILabelProviderListener>& listener) { listeners_->add(listener); }

void BaseLabelProvider::removeListener(const Ref<ILabelProviderListener>& listener) { listeners_->remove(listener); }

void BaseLabelProvider::dispose() { listeners_->clear(); }

bool BaseLabelProvider::isLabelProperty(const Object*, const std::string&) { return true; }

void BaseLabelProvider::fireLabelProviderChanged(const LabelProviderChangedEvent& event) {
    notifySafely<ILabelProviderListener>(*listeners_, [&](auto& l) { l.labelProviderChanged(event); });
}

Ref<kit::graphics::Image> LabelProvider::getImage(const Object*) { return nullptr; }

// A null element gives an empty string rather than a call through null.
std::string LabelProvider::getText(const Object* element) { return element ? element->toString() : std::string(); }

}  // namespace kitx::ui::viewers
