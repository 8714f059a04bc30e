// The type of a typed parameter: which objects its values are, and how they
// turn into texts and back.
#pragma once

#include <functional>
#include <string>
#include <typeinfo>

#include "kitx/core/commands/common/AbstractBitSetEvent.h"
#include "kitx/core/commands/common/HandleObject.h"

namespace kitx::core::commands {

using common::HandleObject;
using kit::kithelper::Object;
using kit::kithelper::Ref;

class ParameterType;

class AbstractParameterValueConverter : public Object {
public:
    // Each may raise ParameterValueConversionException.
    virtual Ref<Object> convertToObject(const std::string& text) const = 0;
    virtual std::string convertToString(const Ref<Object>& value) const = 0;
};

class ParameterTypeEvent : public common::AbstractHandleObjectEvent {
public:
    // A null type raises NullPointerException.
    ParameterTypeEvent(const Ref<ParameterType>& type, bool definedChanged);
    const Ref<ParameterType>& getParameterType() const { return type_; }

private:
    Ref<ParameterType> type_;
};

class IParameterTypeListener : public Object {
public:
    virtual void parameterTypeChanged(const ParameterTypeEvent& event) = 0;
};

class ParameterType : public HandleObject {
public:
    explicit ParameterType(std::string id) : HandleObject(std::move(id)) {}

    // Values must be T or derived from it (C++ classes have no name records
    // to walk, so the test is the language's own).
    template <typename T>
    void define(const Ref<AbstractParameterValueConverter>& converter) {
        defineWith(
            kit::kithelper::dottedTypeName(typeid(T).name()),
            [](const Object& value) { return dynamic_cast<const T*>(&value) != nullptr; }, converter);
    }

    void addListener(const Ref<IParameterTypeListener>& l) { EventManager::addListener(l); }
    void removeListener(const Ref<IParameterTypeListener>& l) { EventManager::removeListener(l); }

    // NotDefinedException while undefined.
    Ref<AbstractParameterValueConverter> getValueConverter() const;
    bool isCompatible(const Object* value) const;
    const std::string& getType() const { return type_; }

    int opCmp(const Object* other) const override;
    std::string toString() const override;
    void undefine() override;
    void fireParameterTypeChanged(const ParameterTypeEvent& event);

private:
    void defineWith(std::string type, std::function<bool(const Object&)> isInstance,
                    const Ref<AbstractParameterValueConverter>& converter);

    Ref<AbstractParameterValueConverter> converter_;
    std::string type_;
    std::function<bool(const Object&)> isInstance_;
};

}  // namespace kitx::core::commands
