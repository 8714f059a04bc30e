/*
 * Builds the active key bindings from the full binding list and keeps them current as contexts,
 * scheme, locale and platform change. Each change runs recompute, which filters the active
 * contexts by their dialog/window ancestry, builds the context tree, and looks up a
 * CachedBindingSet keyed by that tree, the locales, the platforms and the scheme ids. On a miss,
 * compute drops deleted bindings, groups the candidates per sequence, resolves conflicts and fills
 * the prefix table. setActiveBindings then swaps in the solution and tells the listeners with an
 * event that keeps the previous solution for comparison. Queries read the current solution,
 * computing it first if none is installed.
 */
#include "kitx/ui/bindings/BindingManager.h"

#include <algorithm>

#include "kit/kithelper/exceptions.h"
#include "kitx/core/internal/commands/util/Tracing.h"
#include "kitx/core/internal/commands/util/Util.h"
#include "kitx/core/runtime/MultiStatus.h"
#include "kitx/core/runtime/Status.h"
#include "kitx/ui/bindings/keys/KITKeyLookup.h"
#include "kitx/ui/bindings/keys/KeyStroke.h"
#include "kitx/ui/util/Policy.h"

namespace kitx::ui::bindings {

using kit::kithelper::IllegalArgumentException;
using kit::kithelper::NullPointerException;
using kitx::core::commands::common::NotDefinedException;
using kitx::core::commands::contexts::ContextManagerEvent;
using kitx::core::commands::contexts::IContextManagerListener;
using kitx::core::internal::commands::util::Tracing;
using kitx::core::internal::commands::util::Util;
using kitx::core::runtime::IStatus;
using kitx::core::runtime::Status;

namespace {

constexpr const char* PLUGIN = "kitx.ui";

// Writes only while the static traceBindings flag is on; the message string is still built by the
// caller either way.
void trace(const std::string& message) {
    if (BindingManager::traceBindings) Tracing::printTrace("BINDINGS", message);
}

// Returns the command's sequences in the solution, or a shared empty list when the command has
// none; the reference stays valid only as long as the solution it came from.
const std::vector<Ref<TriggerSequence>>& triggersOf(const BindingSolution& s, const Ref<ParameterizedCommand>& c) {
    static const std::vector<Ref<TriggerSequence>> none;
    auto it = s.triggersByCommand.find(c);
    return it == s.triggersByCommand.end() ? none : it->second;
}

}  // namespace

// ---- Event ---------------------------------------------------------------------

BindingManagerEvent::BindingManagerEvent(BindingManager* manager, const Changes& c,
                                         std::shared_ptr<const BindingSolution> previous, Ref<Scheme> scheme)
    : AbstractBitSetEvent(flag(c.activeBindings, CHANGED_ACTIVE_BINDINGS) |
                          flag(c.activeScheme, CHANGED_ACTIVE_SCHEME) | flag(c.locale, CHANGED_LOCALE) |
                          flag(c.platform, CHANGED_PLATFORM) | flag(c.schemeDefined, CHANGED_SCHEME_DEFINED)),
      manager_(manager),
      previous_(std::move(previous)),
      scheme_(std::move(scheme)) {
    if (!manager_) throw NullPointerException("A binding manager event needs a binding manager");
    if (c.schemeDefined && !scheme_)
        throw NullPointerException("If a scheme changed defined state, then there should be a scheme identifier");
}

// Compares the command's current sequences with those in the solution before the change; without a
// previous solution the old list counts as empty, so any current binding reports a change.
bool BindingManagerEvent::isActiveBindingsChangedFor(const Ref<ParameterizedCommand>& command) const {
    const auto current = manager_->getActiveBindingsFor(command);
    static const std::vector<Ref<TriggerSequence>> none;
    const auto& before = previous_ ? triggersOf(*previous_, command) : none;
    return !Util::equalsArrays(current, before);
}

// ---- Listeners -------------------------------------------------------------------

// Hear the context manager and the schemes; they watch the manager weakly,
// since both may outlive it.
class BindingManager::ContextHearer : public IContextManagerListener {
public:
    explicit ContextHearer(BindingManager* m) : manager_(m) {}
    void contextManagerChanged(const ContextManagerEvent& e) override {
        // After the manager is gone, the lock yields null and the event is dropped, so a context
        // manager that outlives the manager no longer reaches it.
        if (Ref<BindingManager> m = manager_.lock()) m->contextManagerChanged(e);
    }

private:
    kit::kithelper::WeakRef<BindingManager> manager_;
};

class BindingManager::SchemeHearer : public ISchemeListener {
public:
    explicit SchemeHearer(BindingManager* m) : manager_(m) {}
    void schemeChanged(const SchemeEvent& e) override {
        // As with the context hearer, events from a scheme that outlives the manager are dropped.
        if (Ref<BindingManager> m = manager_.lock()) m->schemeChanged(e);
    }

private:
    kit::kithelper::WeakRef<BindingManager> manager_;
};

// ---- Manager ---------------------------------------------------------------------

BindingManager::BindingManager(Ref<ContextManager> contextManager, Ref<CommandManager> commandManager)
    : contextManager_(std::move(contextManager)),
      commandManager_(std::move(commandManager)),
      // The framework's log, looked up at each use so that a logger installed later is heard.
      log_([](const Ref<IStatus>& status) { kitx::ui::util::Policy::getLog()->log(*status); }) {
    // Both managers are needed later, the context manager for lookups and listener registration
    // and the command manager for lookups by id, so a null one is refused at once.
    if (!contextManager_ || !commandManager_) throw NullPointerException("A binding manager needs its managers");
}

// The hearers need the finished object, so they are made here, after construction, and the context
// listener is added here too. Scheme hearers are attached one scheme at a time in getScheme.
Ref<BindingManager> BindingManager::create(Ref<ContextManager> contextManager, Ref<CommandManager> commandManager) {
    Ref<BindingManager> manager(new BindingManager(std::move(contextManager), std::move(commandManager)));
    manager->contextHearer_ = Ref<ContextHearer>(new ContextHearer(manager.get()));
    manager->schemeHearer_ = Ref<SchemeHearer>(new SchemeHearer(manager.get()));
    manager->contextManager_->addContextManagerListener(manager->contextHearer_);
    return manager;
}

// Only the context listener is removed; schemes keep their hearer, whose weak reference then finds
// nothing.
BindingManager::~BindingManager() { contextManager_->removeContextManagerListener(contextHearer_); }

// Schemes are registered by id on first request, even when undefined, so a later definition
// reaches the same object and its listener. The static_cast relies on this map holding only
// schemes.
Ref<Scheme> BindingManager::getScheme(const std::string& schemeId) {
    checkId(schemeId);
    if (auto it = handleObjectsById_.find(schemeId); it != handleObjectsById_.end())
        return Ref<Scheme>(static_cast<Scheme*>(it->second.get()));
    auto scheme = kit::make<Scheme>(schemeId);
    handleObjectsById_.emplace(schemeId, scheme);
    scheme->addSchemeListener(schemeHearer_);
    return scheme;
}

// Lists the scheme and then each ancestor up to the root, nearest first: a scheme "child" whose
// parent "base" has no parent gives ["child", "base"]. Unknown parent ids are registered as
// undefined schemes through getScheme. compareSchemes uses this order for precedence.
std::vector<std::string> BindingManager::schemeIdsOf(const Ref<Scheme>& scheme) {
    std::vector<std::string> ids;
    for (std::optional<std::string> id = scheme->getId(); id; id = getScheme(*id)->getParentId()) {
        // A loop of parents has no root: refuse it rather than walk forever.
        if (std::find(ids.begin(), ids.end(), *id) != ids.end())
            throw IllegalArgumentException("The parents of scheme " + scheme->getId() + " form a cycle at " + *id);
        ids.push_back(*id);
    }
    return ids;
}

void BindingManager::setActiveScheme(const Ref<Scheme>& scheme) {
    // A null scheme gives no ids, so no binding passes the scheme filter in compute and the active
    // set becomes empty.
    std::vector<std::string> ids = scheme ? schemeIdsOf(scheme) : std::vector<std::string>{};
    // The ids are compared too, so setting the same scheme again after its parents changed still
    // recomputes.
    if (scheme == activeScheme_ && ids == activeSchemeIds_) return;
    activeScheme_ = scheme;
    activeSchemeIds_ = std::move(ids);
    recompute({.activeScheme = true}, scheme);
}

void BindingManager::setBindings(std::vector<Ref<Binding>> bindings) {
    // Every binding is checked before anything is replaced, so a null entry leaves the old list
    // and cache in place.
    for (const auto& b : bindings)
        if (!b) throw NullPointerException("A binding manager cannot hold a null binding");
    bindings_ = std::move(bindings);
    cachedBindings_.clear();  // the cached solutions were computed from the old list
    recomputeBindings();
}

// Builds the fallback chain by cutting at each '_' from the right, then adds the empty locale:
// "de_CH" gives ["de_CH", "de", ""], and "" gives just [""], the initial value.
void BindingManager::setLocale(const std::string& locale) {
    std::vector<std::string> locales;
    for (std::string l = locale; !l.empty();) {
        locales.push_back(l);
        const size_t cut = l.rfind('_');
        l = cut == std::string::npos ? std::string() : l.substr(0, cut);
    }
    locales.emplace_back();
    if (locales == locales_) return;
    locales_ = std::move(locales);
    recompute({.locale = true}, nullptr);
}

void BindingManager::setPlatform(const std::string& platform) {
    // "gtk" gives ["gtk", ""] and "" gives [""], the initial value; the empty entry lets bindings
    // with an empty platform match as well.
    std::vector<std::string> platforms{platform};
    if (!platform.empty()) platforms.emplace_back();
    if (platforms == platforms_) return;
    platforms_ = std::move(platforms);
    recompute({.platform = true}, nullptr);
}

// Computes lazily: when no solution is installed, the first query computes it and fires the change
// event.
const BindingSolution& BindingManager::solution() {
    if (!solution_) recomputeBindings();
    return *solution_;
}

// Each getter returns a copy of the map, so the result stays unchanged through later
// recomputations.
BindingSolution::BySequence<Ref<Binding>> BindingManager::getActiveBindings() { return solution().activeBindings; }

BindingSolution::BySequence<std::vector<Ref<Binding>>> BindingManager::getConflicts() { return solution().conflicts; }
decltype(BindingSolution::triggersByCommand) BindingManager::getActiveBindingsByCommand() {
    return solution().triggersByCommand;
}
BindingSolution::BySequence<BindingSolution::Continuations> BindingManager::getPrefixTable() {
    return solution().prefixTable;
}

std::vector<Ref<TriggerSequence>> BindingManager::getActiveBindingsFor(const Ref<ParameterizedCommand>& command) {
    return triggersOf(solution(), command);
}

// Wraps the command with an empty parameterization and looks it up like the overload above.
std::vector<Ref<TriggerSequence>> BindingManager::getActiveBindingsFor(const std::string& commandId) {
    return getActiveBindingsFor(kit::make<ParameterizedCommand>(
        commandManager_->getCommand(commandId), std::vector<Ref<kitx::core::commands::Parameterization>>{}));
}

// Active sequences map to null in the prefix table and prefixes map to their continuations, so a
// non-null entry means some longer binding starts with the sequence. A sequence that is both
// active and a prefix holds continuations, so it is both a perfect and a partial match.
bool BindingManager::isPartialMatch(const Ref<TriggerSequence>& sequence) {
    const auto& table = solution().prefixTable;
    auto it = table.find(sequence);
    return it != table.end() && it->second != nullptr;
}

bool BindingManager::isPerfectMatch(const Ref<TriggerSequence>& sequence) {
    return solution().activeBindings.count(sequence) != 0;
}

// Ranks two scheme ids by their position in activeSchemeIds_, nearest to the active scheme first:
// 1 means second is nearer and wins, -1 means first is nearer. With ids ["child", "base"],
// comparing "base" with "child" meets "child" first and returns 1. Two ids that are both absent
// compare as 0.
int BindingManager::compareSchemes(const std::string& first, const std::string& second) const {
    if (first == second) return 0;
    for (const auto& id : activeSchemeIds_) {
        if (id == second) return 1;
        if (id == first) return -1;
    }
    return 0;
}

// Starts at one per trigger and adds each modifier's weight, with a large fixed weight for a
// trigger that is not a key stroke. Ctrl+Shift+X weighs 1 + 2 + 4 = 7 and Alt+X weighs 1 + 8 = 9,
// so the former is lighter.
int BindingManager::countStrokes(const std::vector<Ref<Trigger>>& triggers) {
    // Weights of the modifiers: the harder to reach, the heavier.
    constexpr int NOT_A_KEY = 99, ALT = 8, CTRL = 2, SHIFT = 4, COMMAND = 2;
    const auto& lookup = keys::KeyLookupFactory::getDefault();
    int weight = static_cast<int>(triggers.size());
    for (const auto& t : triggers) {
        const auto* stroke = dynamic_cast<const keys::KeyStroke*>(t.get());
        if (!stroke) {
            weight += NOT_A_KEY;
            continue;
        }
        const int m = stroke->getModifiers();
        if (m & lookup.altMask()) weight += ALT;
        if (m & lookup.ctrlMask()) weight += CTRL;
        if (m & lookup.shiftMask()) weight += SHIFT;
        if (m & lookup.commandMask()) weight += COMMAND;
    }
    return weight;
}

// Keeps the best sequence by successive tie-breaks, each deciding only when the two differ: the
// scheme nearer the active one, then a binding with a locale over one without, then the same for
// platform, then fewer triggers, then the lower countStrokes weight, then the shorter formatted
// text. When all tie, the earlier sequence stays. Two different locales or platforms also keep the
// current best.
Ref<TriggerSequence> BindingManager::getBestActiveBindingFor(const std::string& commandId) {
    const auto sequences = getActiveBindingsFor(commandId);
    if (sequences.empty()) return nullptr;
    const auto& active = solution().activeBindings;
    // at cannot fail here: compute adds a sequence to triggersByCommand only together with its
    // entry in activeBindings.
    Ref<Binding> best = active.at(sequences[0]);
    for (size_t i = 1; i < sequences.size(); ++i) {
        Ref<Binding> current = active.at(sequences[i]);
        if (const int c = compareSchemes(best->getSchemeId(), current->getSchemeId()); c != 0) {
            if (c > 0) best = current;
            continue;
        }
        if (best->getLocale() != current->getLocale()) {
            if (!best->getLocale()) best = current;
            continue;
        }
        if (best->getPlatform() != current->getPlatform()) {
            if (!best->getPlatform()) best = current;
            continue;
        }
        const auto bestTriggers = best->getTriggerSequence()->getTriggers();
        const auto currentTriggers = current->getTriggerSequence()->getTriggers();
        if (bestTriggers.size() != currentTriggers.size()) {
            if (currentTriggers.size() < bestTriggers.size()) best = current;
            continue;
        }
        if (const int b = countStrokes(bestTriggers), w = countStrokes(currentTriggers); b != w) {
            if (w < b) best = current;
            continue;
        }
        if (current->getTriggerSequence()->format().size() < best->getTriggerSequence()->format().size())
            best = current;
    }
    return best->getTriggerSequence();
}

// Reports each key at most once over the manager's life. The key is recorded even without a log,
// so a log set later does not report it.
void BindingManager::logOnce(std::set<std::string>& done, const std::string& key, Ref<IStatus> status) {
    if (done.insert(key).second && log_) log_(status);
}

// Drops each active context whose nearest dialog/window ancestor is not itself active. Under the
// dialog context it needs the dialog to be active, under the window context the window, and under
// the combined one either. Contexts with none of these ancestors are kept. An undefined context or
// a looping ancestry removes the context.
std::set<std::string> BindingManager::filterDialogWindow(std::set<std::string> active) {
    const bool dialog = active.count(DIALOG_CONTEXT) != 0, window = active.count(WINDOW_CONTEXT) != 0;
    for (auto it = active.begin(); it != active.end();) {
        bool keep = true;
        try {
            std::set<std::string> seen{*it};
            for (std::optional<std::string> parent = contextManager_->getContext(*it)->getParentId(); parent;
                 parent = contextManager_->getContext(*parent)->getParentId()) {
                if (*parent == DIALOG_CONTEXT) {
                    keep = dialog;
                    break;
                }
                if (*parent == WINDOW_CONTEXT) {
                    keep = window;
                    break;
                }
                if (*parent == DIALOG_AND_WINDOW_CONTEXT) {
                    keep = dialog || window;
                    break;
                }
                // A loop of parents has no root: the context is refused like an undefined one.
                if (!seen.insert(*parent).second) {
                    // Cycle and undefined-context reports share the context's key in
                    // bindingErrors_, so only the first of the two is ever logged for it.
                    logOnce(
                        bindingErrors_, *it,
                        kit::make<Status>(IStatus::ERROR, PLUGIN, 0,
                                          "The parents of context " + *it + " form a cycle at " + *parent, nullptr));
                    keep = false;
                    break;
                }
            }
        } catch (const NotDefinedException& e) {
            logOnce(bindingErrors_, *it,
                    kit::make<Status>(IStatus::ERROR, PLUGIN, 0,
                                      "Undefined context while filtering dialog/window contexts", e.clone()));
            keep = false;
        }
        // erase returns the following element, so the loop advances in both branches without
        // skipping one.
        it = keep ? std::next(it) : active.erase(it);
    }
    return active;
}

// Maps each active context and each of its ancestors to its parent id. A chain stops at an id
// already in the tree, so shared ancestors are walked once. It also stops at an undefined
// ancestor, which is left out of the tree even though its child still names it as parent.
CachedBindingSet::ContextTree BindingManager::contextTree(const std::set<std::string>& active) {
    CachedBindingSet::ContextTree tree;
    for (const auto& context : active) {
        for (std::optional<std::string> id = context; id && !tree.count(*id);) {
            std::optional<std::string> parent;
            try {
                parent = contextManager_->getContext(*id)->getParentId();
            } catch (const NotDefinedException&) {
                break;  // an undefined ancestor ends the chain
            }
            tree[*id] = parent;
            id = parent;
        }
    }
    return tree;
}

// A binding without a locale or platform matches any; one with a value matches only when that
// value is in the current fallback list.
bool BindingManager::matches(const Binding& b) const {
    const auto accepted = [](const std::optional<std::string>& value, const std::vector<std::string>& list) {
        return !value || std::find(list.begin(), list.end(), *value) != list.end();
    };
    return accepted(b.getLocale(), locales_) && accepted(b.getPlatform(), platforms_);
}

// A binding from a scheme nearer the active one always replaces the best. Within one scheme, a
// binding in a descendant of the best's context replaces it, and one in an ancestor context is
// ignored. Otherwise a different command marks a conflict, and only a later replacement of the
// best clears it. Three bindings in one scheme and context for three commands give null.
Ref<Binding> BindingManager::resolveConflicts(const std::vector<Ref<Binding>>& candidates,
                                              const CachedBindingSet::ContextTree& tree) const {
    // Whether `target` is an ancestor of `from`; the tree holds no loops, the
    // bound is a second guard.
    const auto reaches = [&tree](const std::string& from, const std::string& target) {
        auto it = tree.find(from);
        for (size_t steps = 0; it != tree.end() && it->second && steps <= tree.size(); ++steps) {
            if (*it->second == target) return true;
            it = tree.find(*it->second);
        }
        return false;
    };
    // candidates is never empty: compute calls this only for lists of two or more.
    Ref<Binding> best = candidates[0];
    bool conflict = false;
    for (size_t i = 1; i < candidates.size(); ++i) {
        const Ref<Binding>& current = candidates[i];
        if (const int c = compareSchemes(best->getSchemeId(), current->getSchemeId()); c != 0) {
            if (c > 0) {
                best = current;
                conflict = false;
            }
            continue;
        }
        if (best->getContextId() != current->getContextId()) {
            if (reaches(current->getContextId(), best->getContextId())) {
                best = current;  // the deeper context wins
                conflict = false;
                continue;
            }
            if (reaches(best->getContextId(), current->getContextId())) continue;
        }
        if (Util::equals(best->getParameterizedCommand().get(), current->getParameterizedCommand().get())) continue;
        conflict = true;
    }
    return conflict ? nullptr : best;
}

// Works in three passes: deletion markers remove the bindings they delete; the rest that fit the
// tree, locale, platform and active schemes are grouped per sequence and resolved; the prefix
// table is built from the winners.
void BindingManager::compute(const CachedBindingSet::ContextTree& tree, BindingSolution& out) {
    // Deletion markers of this locale and platform, by sequence.
    BindingSolution::BySequence<std::vector<Ref<Binding>>> markers;
    std::vector<Ref<Binding>> survivors;
    for (const auto& b : bindings_) {
        // A binding without a command is a deletion marker. One that does not match the current
        // locale or platform goes to the survivors, where the matches check below drops it, so it
        // deletes nothing.
        if (!b->getParameterizedCommand() && matches(*b))
            markers[b->getTriggerSequence()].push_back(b);
        else
            survivors.push_back(b);
    }
    trace("There are " + std::to_string(markers.size()) + " deletion markers");
    // Only markers of the same sequence are asked, and each marker's deletes decides which of
    // those bindings it removes.
    std::erase_if(survivors, [&markers](const Ref<Binding>& b) {
        auto it = markers.find(b->getTriggerSequence());
        return it != markers.end() && std::any_of(it->second.begin(), it->second.end(),
                                                  [&b](const Ref<Binding>& m) { return m->deletes(*b); });
    });

    // First-appearance order makes the conflict report and each command's sequence list follow the
    // order of bindings_, which getBestActiveBindingFor falls back on when all its tie-breaks are
    // equal.
    std::vector<Ref<TriggerSequence>> order;  // sequences in the order of their first candidate
    BindingSolution::BySequence<std::vector<Ref<Binding>>> candidates;
    for (const auto& b : survivors) {
        // The binding's context must be in the tree, that is, active or an ancestor of an active
        // context.
        if (!tree.count(b->getContextId()) || !matches(*b)) continue;
        if (std::find(activeSchemeIds_.begin(), activeSchemeIds_.end(), b->getSchemeId()) == activeSchemeIds_.end())
            continue;
        auto& list = candidates[b->getTriggerSequence()];
        if (list.empty()) order.push_back(b->getTriggerSequence());
        list.push_back(b);
    }

    auto conflicts = kit::make<kitx::core::runtime::MultiStatus>(
        PLUGIN, 0, "Keybinding conflicts occurred.  They may interfere with normal accelerator operation.", nullptr);
    for (const auto& sequence : order) {
        const auto& list = candidates[sequence];
        Ref<Binding> winner = list.size() == 1 ? list[0] : resolveConflicts(list, tree);
        if (winner) {
            out.activeBindings[sequence] = winner;
            out.triggersByCommand[winner->getParameterizedCommand()].push_back(sequence);
            continue;
        }
        // An unresolved sequence gets no active binding; all its candidates are kept under
        // conflicts.
        out.conflicts[sequence] = list;
        if (BindingManager::traceBindings) {
            trace("A conflict occurred for " + sequence->toString());
            for (const auto& b : list) trace("    " + b->toString());
        }
        // Each sequence's conflict is reported once, however often it is computed.
        if (triggerConflicts_.insert(sequence).second) {
            std::string message = "A conflict occurred for " + sequence->toString() + ":";
            for (const auto& b : list) message += "\n" + b->toString();
            conflicts->add(kit::make<Status>(IStatus::WARNING, PLUGIN, 0, message, nullptr));
        }
    }
    if (!conflicts->isOK() && log_) log_(conflicts);

    for (const auto& [sequence, binding] : out.activeBindings) {
        // try_emplace leaves an entry already made as a prefix of a longer sequence, so that entry
        // keeps its continuations.
        out.prefixTable.try_emplace(sequence, nullptr);
        for (const auto& prefix : sequence->prefixes()) {
            // Each prefix from prefixes() maps every longer active sequence it starts to that
            // sequence's binding.
            auto& continuations = out.prefixTable[prefix];
            if (!continuations) continuations = std::make_shared<BindingSolution::BySequence<Ref<Binding>>>();
            (*continuations)[sequence] = binding;
        }
    }
}

// Without bindings, an empty solution is installed and no cache entry is made. Otherwise
// try_emplace stores the key as its own entry on a miss, so returning to an earlier state of
// contexts, locales, platforms and schemes reuses the solution stored for it.
void BindingManager::recompute(BindingManagerEvent::Changes changes, const Ref<Scheme>& scheme) {
    if (bindings_.empty()) {
        setActiveBindings(std::make_shared<const BindingSolution>(), changes, scheme);
        return;
    }
    const auto tree = contextTree(filterDialogWindow(contextManager_->getActiveContextIds()));
    auto key = kit::make<CachedBindingSet>(tree, locales_, platforms_, activeSchemeIds_);
    auto [it, added] = cachedBindings_.try_emplace(key, key);
    Ref<CachedBindingSet> entry = it->second;
    trace(entry->getSolution() ? "Cache hit" : "Cache miss");
    if (!entry->getSolution()) {
        auto computed = std::make_shared<BindingSolution>();
        compute(tree, *computed);
        entry->setSolution(std::move(computed));
    }
    setActiveBindings(entry->getSolution(), changes, scheme);
}

void BindingManager::setActiveBindings(std::shared_ptr<const BindingSolution> solution,
                                       BindingManagerEvent::Changes changes, const Ref<Scheme>& scheme) {
    // The previous solution goes into the event so that isActiveBindingsChangedFor can compare
    // against it.
    std::shared_ptr<const BindingSolution> previous = std::exchange(solution_, std::move(solution));
    // Set on every call, even when a cache hit returns the same solution object.
    changes.activeBindings = true;
    if (hasListeners()) fireBindingManagerChanged(BindingManagerEvent(this, changes, std::move(previous), scheme));
}

void BindingManager::contextManagerChanged(const ContextManagerEvent& event) {
    // Only changes to the set of active contexts matter here; the recompute finds or builds the
    // solution for the new state.
    if (event.isActiveContextsChanged()) recomputeBindings();
}

void BindingManager::schemeChanged(const SchemeEvent& event) {
    if (!event.isDefinedChanged()) return;
    const Ref<Scheme>& scheme = event.getScheme();
    const bool defined = scheme->isDefined();
    setDefined(scheme, defined);
    BindingManagerEvent::Changes changes;
    // The flag is set only when the scheme became defined. An undefinition shows as an
    // activeScheme change when it hits the active scheme, and otherwise as an event that carries
    // only the scheme.
    changes.schemeDefined = defined;
    if (!defined && activeScheme_ == scheme) {
        // The active scheme went away and its bindings with it: first the
        // cleared solution is told, then the scheme change. Without an active
        // scheme every recomputation is empty, so the empty solution is
        // installed directly: a listener that asks during the first event
        // does not set off a recomputation inside it.
        activeScheme_ = nullptr;
        activeSchemeIds_.clear();
        clearSolution();
        changes.activeScheme = true;
    }
    // No previous solution is passed, so isActiveBindingsChangedFor on this event compares against
    // an empty list.
    if (hasListeners()) fireBindingManagerChanged(BindingManagerEvent(this, changes, nullptr, scheme));
}

void BindingManager::clearSolution() { setActiveBindings(std::make_shared<const BindingSolution>(), {}, nullptr); }

void BindingManager::fireBindingManagerChanged(const BindingManagerEvent& event) {
    const auto alive = keepAlive(this);  // listeners may drop the last other reference
    const auto listeners = getListeners();  // a snapshot: listeners may change the list
    // The static_cast relies on every listener in the list being an IBindingManagerListener.
    for (const auto& l : *listeners) static_cast<IBindingManagerListener*>(l.get())->bindingManagerChanged(event);
}

}  // namespace kitx::ui::bindings
