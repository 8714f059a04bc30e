/*
 * Declares the abstract contract for a store of named settings: each setting is written through
 * the setDefault or setValue overload for its type and read back through the matching get or
 * getDefault method. Apart from the destructor, every member is pure virtual except two overloads
 * that forward string literals to the std::string ones.
 */
#pragma once

#include <string>

#include "kit/kithelper/Object.h"
#include "kitx/ui/util/PropertyChangeEvent.h"

namespace kitx::ui::preference {

using kit::kithelper::Object;
using kit::kithelper::Ref;

// Named settings kept as texts, with typed access, defaults and change events.
class IPreferenceStore {
public:
    // Virtual so that a store deleted through an IPreferenceStore pointer runs its derived
    // destructor.
    virtual ~IPreferenceStore() = default;

    virtual void addPropertyChangeListener(const Ref<kitx::ui::util::IPropertyChangeListener>& l) = 0;
    // The typed getters below return plain values with no marker for a missing name, so contains
    // is what tells absence apart.
    virtual bool contains(const std::string& name) const = 0;
    virtual void firePropertyChangeEvent(const std::string& name, Ref<Object> oldValue, Ref<Object> newValue) = 0;
    virtual bool getBoolean(const std::string& name) const = 0;
    virtual bool getDefaultBoolean(const std::string& name) const = 0;
    virtual double getDefaultDouble(const std::string& name) const = 0;
    virtual float getDefaultFloat(const std::string& name) const = 0;
    virtual int getDefaultInt(const std::string& name) const = 0;
    virtual long long getDefaultLong(const std::string& name) const = 0;
    virtual std::string getDefaultString(const std::string& name) const = 0;
    virtual double getDouble(const std::string& name) const = 0;
    virtual float getFloat(const std::string& name) const = 0;
    virtual int getInt(const std::string& name) const = 0;
    virtual long long getLong(const std::string& name) const = 0;
    virtual std::string getString(const std::string& name) const = 0;
    virtual bool isDefault(const std::string& name) const = 0;
    virtual bool needsSaving() const = 0;
    virtual void putValue(const std::string& name, const std::string& value) = 0;
    virtual void removePropertyChangeListener(const Ref<kitx::ui::util::IPropertyChangeListener>& l) = 0;
    // One setDefault and one setValue overload per stored type; the argument's type picks which
    // one is called.
    virtual void setDefault(const std::string& name, double value) = 0;
    virtual void setDefault(const std::string& name, float value) = 0;
    virtual void setDefault(const std::string& name, int value) = 0;
    virtual void setDefault(const std::string& name, long long value) = 0;
    virtual void setDefault(const std::string& name, const std::string& value) = 0;
    virtual void setDefault(const std::string& name, bool value) = 0;
    virtual void setToDefault(const std::string& name) = 0;
    virtual void setValue(const std::string& name, double value) = 0;
    virtual void setValue(const std::string& name, float value) = 0;
    virtual void setValue(const std::string& name, int value) = 0;
    virtual void setValue(const std::string& name, long long value) = 0;
    virtual void setValue(const std::string& name, const std::string& value) = 0;
    virtual void setValue(const std::string& name, bool value) = 0;

    // Keep string literals away from the bool overloads.
    void setDefault(const std::string& name, const char* value) { setDefault(name, std::string(value)); }
    // Without these, a const char* converts to bool (a standard conversion) ahead of std::string
    // (a user-defined one), so setValue(name, "x") would pick the bool overload; a class that
    // overrides setValue hides them when called through its own type unless a using-declaration
    // brings them in.
    void setValue(const std::string& name, const char* value) { setValue(name, std::string(value)); }
};

}  // namespace kitx::ui::preference
