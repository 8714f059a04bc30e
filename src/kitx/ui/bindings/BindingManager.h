// Turns the full list of bindings into the set that is active now, given the
// active contexts (with their ancestors), the active scheme and its
// ancestors, the locale and the platform. Conflicts (several bindings for
// one sequence) are resolved by scheme, then context depth; what cannot be
// resolved is left out and logged once. Solutions are cached per state, so
// switching back reuses the earlier one.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kitx/core/commands/CommandManager.h"
#include "kitx/core/commands/contexts/ContextManager.h"
#include "kitx/core/runtime/IStatus.h"
#include "kitx/ui/bindings/CachedBindingSet.h"
#include "kitx/ui/bindings/Scheme.h"

namespace kitx::ui::bindings {

using kitx::core::commands::CommandManager;
using kitx::core::commands::contexts::ContextManager;

class BindingManager;

class BindingManagerEvent : public kitx::core::commands::common::AbstractBitSetEvent {
public:
    static constexpr int CHANGED_ACTIVE_BINDINGS = 1;
    static constexpr int CHANGED_ACTIVE_SCHEME = 2;
    static constexpr int CHANGED_LOCALE = 4;
    static constexpr int CHANGED_PLATFORM = 8;
    static constexpr int CHANGED_SCHEME_DEFINED = 0x10;

    using TriggersByCommand = decltype(BindingSolution::triggersByCommand);

    struct Changes {
        bool activeBindings = false, activeScheme = false, schemeDefined = false, locale = false, platform = false;
    };
    // A null manager, or a defined-state change without scheme, raises
    // NullPointerException.
    BindingManagerEvent(BindingManager* manager, const Changes& changes,
                        std::shared_ptr<const BindingSolution> previous, Ref<Scheme> scheme);

    BindingManager* getManager() const { return manager_; }  // non-owning: lives during delivery
    const Ref<Scheme>& getScheme() const { return scheme_; }
    bool isActiveBindingsChanged() const { return has(CHANGED_ACTIVE_BINDINGS); }
    bool isActiveSchemeChanged() const { return has(CHANGED_ACTIVE_SCHEME); }
    bool isLocaleChanged() const { return has(CHANGED_LOCALE); }
    bool isPlatformChanged() const { return has(CHANGED_PLATFORM); }
    bool isSchemeDefined() const { return has(CHANGED_SCHEME_DEFINED); }
    // Whether the command's sequences differ from those before the change.
    bool isActiveBindingsChangedFor(const Ref<ParameterizedCommand>& command) const;

private:
    BindingManager* manager_;
    std::shared_ptr<const BindingSolution> previous_;
    Ref<Scheme> scheme_;
};

class IBindingManagerListener : public Object {
public:
    virtual void bindingManagerChanged(const BindingManagerEvent& event) = 0;
};

class BindingManager : public kitx::core::commands::common::HandleObjectManager {
public:
    static constexpr const char* DIALOG_CONTEXT = "kitx.ui.contexts.dialog";
    static constexpr const char* WINDOW_CONTEXT = "kitx.ui.contexts.window";
    static constexpr const char* DIALOG_AND_WINDOW_CONTEXT = "kitx.ui.contexts.dialogAndWindow";

    using Log = std::function<void(const Ref<kitx::core::runtime::IStatus>&)>;

    // Traces cache hits, misses, deletion markers and conflicts under "BINDINGS".
    static inline std::atomic<bool> traceBindings{false};

    // Listens to the context manager from the start.
    static Ref<BindingManager> create(Ref<ContextManager> contextManager, Ref<CommandManager> commandManager);
    ~BindingManager() override;

    void addBindingManagerListener(const Ref<IBindingManagerListener>& l) { addListener(l); }
    void removeBindingManagerListener(const Ref<IBindingManagerListener>& l) { removeListener(l); }
    // Where conflicts and undefined contexts are reported; the console by default.
    void setLog(Log log) { log_ = std::move(log); }

    // The registered scheme, or a new undefined one.
    Ref<Scheme> getScheme(const std::string& schemeId);
    // The scheme must be defined and its parents must not loop
    // (IllegalArgumentException); null: no active scheme.
    void setActiveScheme(const Ref<Scheme>& scheme);
    const Ref<Scheme>& getActiveScheme() const { return activeScheme_; }
    void setBindings(std::vector<Ref<Binding>> bindings);
    const std::vector<Ref<Binding>>& getBindings() const { return bindings_; }
    // "de_CH" accepts bindings for "de_CH", "de" and every locale.
    void setLocale(const std::string& locale);
    void setPlatform(const std::string& platform);

    BindingSolution::BySequence<Ref<Binding>> getActiveBindings();
    // The trigger sequences of each command with active bindings.
    decltype(BindingSolution::triggersByCommand) getActiveBindingsByCommand();
    // Each active sequence to null, each proper prefix to the bindings it starts.
    BindingSolution::BySequence<BindingSolution::Continuations> getPrefixTable();
    std::vector<Ref<TriggerSequence>> getActiveBindingsFor(const Ref<ParameterizedCommand>& command);
    std::vector<Ref<TriggerSequence>> getActiveBindingsFor(const std::string& commandId);
    // The shortest, plainest sequence of the command; null when it has none.
    Ref<TriggerSequence> getBestActiveBindingFor(const std::string& commandId);
    // Some longer active binding starts with the sequence.
    bool isPartialMatch(const Ref<TriggerSequence>& sequence);
    // An active binding is exactly the sequence.
    bool isPerfectMatch(const Ref<TriggerSequence>& sequence);
    BindingSolution::BySequence<std::vector<Ref<Binding>>> getConflicts();

    void recomputeBindings() { recompute({}, nullptr); }
    // The weight of a sequence: one per trigger, more for harder modifiers.
    static int countStrokes(const std::vector<Ref<Trigger>>& triggers);

    void fireBindingManagerChanged(const BindingManagerEvent& event);

private:
    friend class BindingManagerEvent;
    class ContextHearer;
    class SchemeHearer;

    BindingManager(Ref<ContextManager> contextManager, Ref<CommandManager> commandManager);
    const BindingSolution& solution();
    void contextManagerChanged(const kitx::core::commands::contexts::ContextManagerEvent& event);
    void schemeChanged(const SchemeEvent& event);
    // Recomputes and tells the listeners once, with the other changes given.
    void recompute(BindingManagerEvent::Changes changes, const Ref<Scheme>& scheme);
    void setActiveBindings(std::shared_ptr<const BindingSolution> solution, BindingManagerEvent::Changes changes,
                           const Ref<Scheme>& scheme);
    // Installs the empty solution, told as a change of the active bindings.
    void clearSolution();
    std::set<std::string> filterDialogWindow(std::set<std::string> active);
    CachedBindingSet::ContextTree contextTree(const std::set<std::string>& active);
    void compute(const CachedBindingSet::ContextTree& tree, BindingSolution& out);
    Ref<Binding> resolveConflicts(const std::vector<Ref<Binding>>& candidates,
                                  const CachedBindingSet::ContextTree& tree) const;
    int compareSchemes(const std::string& first, const std::string& second) const;
    bool matches(const Binding& binding) const;
    std::vector<std::string> schemeIdsOf(const Ref<Scheme>& scheme);
    void logOnce(std::set<std::string>& done, const std::string& key, Ref<kitx::core::runtime::IStatus> status);

    Ref<ContextManager> contextManager_;
    Ref<CommandManager> commandManager_;
    Ref<ContextHearer> contextHearer_;
    Ref<SchemeHearer> schemeHearer_;
    Log log_;

    std::shared_ptr<const BindingSolution> solution_;  // null: none current
    std::unordered_set<Ref<TriggerSequence>, ObjectHash, ObjectEqual> triggerConflicts_;
    Ref<Scheme> activeScheme_;
    std::vector<std::string> activeSchemeIds_;
    std::set<std::string> bindingErrors_;
    std::vector<Ref<Binding>> bindings_;
    std::unordered_map<Ref<CachedBindingSet>, Ref<CachedBindingSet>, ObjectHash, ObjectEqual> cachedBindings_;
    std::vector<std::string> locales_{""};
    std::vector<std::string> platforms_{""};
};

}  // namespace kitx::ui::bindings
