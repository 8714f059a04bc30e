/*
 * A preference store that also offers save(), which implementations define.
 */
#pragma once

#include "kitx/ui/preference/IPreferenceStore.h"

namespace kitx::ui::preference {

class IPersistentPreferenceStore : public IPreferenceStore {
public:
    virtual void save() = 0;
};

}  // namespace kitx::ui::preference
