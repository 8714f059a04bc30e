// Objects of the command framework named by a text identifier. An object is
// first only referenced (undefined: just the identifier), then defined with
// its attributes; undefining clears them and tells the listeners.
#pragma once

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kitx/core/commands/common/CommandException.h"
#include "kitx/core/commands/common/EventManager.h"
#include "kitx/core/commands/common/IIdentifiable.h"

namespace kitx::core::commands::common {

class HandleObject : public EventManager, public IIdentifiable {
public:
    const std::string& getId() const override { return id_; }
    bool isDefined() const { return defined_; }

    // Same class and same identifier.
    bool opEquals(const Object* other) const override;
    uint32_t toHash() const override;

    virtual void undefine() = 0;

protected:
    explicit HandleObject(std::string id) : id_(std::move(id)) {}

    bool defined_ = false;
    mutable std::string string_;  // cached text form; cleared on every change

private:
    std::string id_;
    mutable std::atomic<int32_t> hashCode_{-1};  // -1: not computed yet
};

class NamedHandleObject : public HandleObject {
public:
    // NotDefinedException naming the identifier while undefined.
    virtual std::optional<std::string> getDescription() const;
    virtual std::string getName() const;

protected:
    using HandleObject::HandleObject;

    std::optional<std::string> description_;
    std::string name_;
};

class State;

// Something that carries named states.
class IObjectWithState {
public:
    virtual ~IObjectWithState() = default;
    virtual void addState(const std::string& stateId, const Ref<State>& state) = 0;
    virtual Ref<State> getState(const std::string& stateId) const = 0;
    virtual std::vector<std::string> getStateIds() const = 0;
    virtual void removeState(const std::string& stateId) = 0;
};

class IStateListener : public Object {
public:
    virtual void handleStateChange(State& state, const Ref<Object>& oldValue) = 0;
};

// A value with listeners that hear of every change.
class State : public EventManager {
public:
    void addListener(const Ref<IStateListener>& l) { EventManager::addListener(l); }
    void removeListener(const Ref<IStateListener>& l) { EventManager::removeListener(l); }
    virtual void dispose() {}
    const std::string& getId() const { return id_; }
    void setId(std::string id) { id_ = std::move(id); }
    Ref<Object> getValue() const { return value_; }
    // An equal value changes nothing; a new one is told to every listener.
    virtual void setValue(const Ref<Object>& value);

private:
    std::string id_;
    Ref<Object> value_;
};

class NamedHandleObjectWithState : public NamedHandleObject, public IObjectWithState {
public:
    // A null state raises NullPointerException.
    void addState(const std::string& stateId, const Ref<State>& state) override;
    Ref<State> getState(const std::string& stateId) const override;
    std::vector<std::string> getStateIds() const override;
    void removeState(const std::string& stateId) override;

    // A non-null value of a "NAME" or "DESCRIPTION" state replaces the attribute.
    std::optional<std::string> getDescription() const override;
    std::string getName() const override;

    static constexpr const char* NAME = "NAME";
    static constexpr const char* DESCRIPTION = "DESCRIPTION";

protected:
    using NamedHandleObject::NamedHandleObject;

private:
    std::map<std::string, Ref<State>> states_;
};

// A registry of handle objects by identifier.
class HandleObjectManager : public EventManager {
public:
    // An empty identifier raises IllegalArgumentException.
    static void checkId(const std::string& id);

protected:
    std::vector<Ref<HandleObject>> definedHandleObjects_;  // in order of definition
    std::map<std::string, Ref<HandleObject>> handleObjectsById_;

    // Adds or removes a defined object; true when the set changed.
    bool setDefined(const Ref<HandleObject>& object, bool defined);
};

}  // namespace kitx::core::commands::common
