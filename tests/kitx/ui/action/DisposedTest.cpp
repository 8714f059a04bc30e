// Every public operation of the framework's contribution managers and
// items, called once they are disposed and with null for each object
// parameter (DisposedCalls.inc, generated from the headers; see
// support/DisposedCalls.h).
//
// Disposing a manager disposes its widgets and its items' widgets but keeps
// the items: the manager can make its widgets again, so its operations keep
// working. The exceptions name the operations that answer otherwise.
#include <gtest/gtest.h>

#include "ActionTestSupport.h"
#include "kitx/core/runtime/AssertionFailedException.h"
#include "kitx/ui/action/IContributionManagerOverrides.h"
#include "kitx/ui/action/IMenuCreator.h"
#include "kitx/ui/action/IMenuListener.h"
#include "kitx/ui/action/MenuManager.h"
#include "kitx/ui/action/Separator.h"
#include "kitx/ui/action/ToolBarManager.h"
#include "support/DisposedFramework.h"

namespace api_calls {
// Gives the generated calls a live T wherever a parameter needs one. The made reference goes
// through kept with the fixture, and the raw pointer kept answers is what the call receives.
#define QL_LIVE_CONTRIBUTION(T, made)                               \
    template <>                                                     \
    struct Live<T> {                                                \
        static T* get(Fixture& f) { return kept(f, Ref<T>(made)); } \
    };
// An item parameter gets a separator, manager parameters get fresh managers, the action comes from
// the test helper and the cool bar from the widget samples.
QL_LIVE_CONTRIBUTION(kitx::ui::action::IContributionItem, kit::make<kitx::ui::action::Separator>())
QL_LIVE_CONTRIBUTION(kitx::ui::action::IMenuManager, kit::make<kitx::ui::action::MenuManager>())
QL_LIVE_CONTRIBUTION(kitx::ui::action::MenuManager, kit::make<kitx::ui::action::MenuManager>())
QL_LIVE_CONTRIBUTION(kitx::ui::action::IToolBarManager, kit::make<kitx::ui::action::ToolBarManager>())
QL_LIVE_CONTRIBUTION(kitx::ui::action::IAction, kitx::ui::action::test::action("action"))
QL_LIVE_CONTRIBUTION(kit::widgets::CoolBar, widgets_made::coolBar())
#undef QL_LIVE_CONTRIBUTION
template <>
struct Live<kitx::ui::action::IMenuCreator> {
    // A menu creator that never makes a menu: both getters answer null, and dispose does nothing.
    struct NoMenu : kitx::ui::action::IMenuCreator {
        void dispose() override {}
        Ref<kit::widgets::Menu> getMenuForControl(kit::widgets::Control*) override { return nullptr; }
        Ref<kit::widgets::Menu> getMenuForMenu(kit::widgets::Menu*) override { return nullptr; }
    };
    static kitx::ui::action::IMenuCreator* get(Fixture& f) { return kept(f, kit::make<NoMenu>()); }
};
template <>
struct Live<kitx::ui::action::IMenuListener> {
    // A menu listener that ignores every notification.
    struct Deaf : kitx::ui::action::IMenuListener {
        void menuAboutToShow(kitx::ui::action::IMenuManager*) override {}
    };
    static kitx::ui::action::IMenuListener* get(Fixture& f) { return kept(f, kit::make<Deaf>()); }
};
template <>
struct Live<kitx::ui::action::IContributionManagerOverrides> {
    // Overrides that override nothing: every query answers null or no text.
    struct None : kitx::ui::action::IContributionManagerOverrides {
        Ref<kit::kithelper::Boolean> getEnabled(kitx::ui::action::IContributionItem*) override { return nullptr; }
        Ref<kit::kithelper::Integer> getAccelerator(kitx::ui::action::IContributionItem*) override { return nullptr; }
        std::optional<std::string> getAcceleratorText(kitx::ui::action::IContributionItem*) override {
            return std::nullopt;
        }
        std::optional<std::string> getText(kitx::ui::action::IContributionItem*) override { return std::nullopt; }
    };
    static kitx::ui::action::IContributionManagerOverrides* get(Fixture& f) { return kept(f, kit::make<None>()); }
};
}  // namespace api_calls

#include "DisposedCalls.inc"

using namespace api_calls;
using namespace kitx::ui::action;
using kitx::core::runtime::AssertionFailedException;

// The generated calls get their sample device from here: the shared sample display.
kit::graphics::Device* api_calls::sampleDevice() { return sampleDisplay(); }

namespace {

// The smallest manager over the class users only derive from; it has no
// dispose, so only its null calls are made.
class Plain : public ContributionManager {
public:
    // update does nothing, since Plain only has to be concrete.
    void update(bool) override {}
};

// By default each call works once the object is disposed, and each null argument raises
// AssertionFailedException. The tables below name the calls that answer otherwise. With no
// disposer given, only the null calls are made.
Sample noDispose(Ref<Object> (*made)()) {
    return {[made](Fixture&) -> Ref<Object> { return made(); }, nullptr, Expect::works(),
            Expect::raises<AssertionFailedException>(), true};
}
// Like noDispose, but disposes the sample through T's dispose. The dynamic_cast relies on made
// answering a T.
template <class T>
Sample contributionSample(Ref<T> (*made)()) {
    return {[made](Fixture&) -> Ref<Object> { return made(); }, [](Object* o) { dynamic_cast<T*>(o)->dispose(); },
            Expect::works(), Expect::raises<AssertionFailedException>(), true};
}

// One sample per class name, each built in the state whose disposal is under test. The cool bar,
// status line and tool bar managers already have their control, and the tool bar manager also has
// an item. The menu manager has an entry and a context menu. The widget classes use the widget
// framework's samples.
const Samples& samples() {
    static const Samples s = {
        {"kitx::ui::action::AbstractGroupMarker",
         contributionSample<AbstractGroupMarker>([] { return kit::make<AbstractGroupMarker>(std::string("group")); })},
        {"kitx::ui::action::ActionContributionItem", contributionSample<ActionContributionItem>([] {
             // The item wraps an action from the test helper, so the item has an action to release
             // when disposed.
             return kit::make<ActionContributionItem>(Ref<IAction>(test::action("item")));
         })},
        {"kitx::ui::action::ContributionItem",
         contributionSample<ContributionItem>([] { return kit::make<ContributionItem>(std::string("item")); })},
        {"kitx::ui::action::ProgressIndicator",
         widgetSample<ProgressIndicator>([] { return ProgressIndicator::create(sampleShell()); })},
        {"kitx::ui::action::StatusLine",
         widgetSample<StatusLine>([] { return StatusLine::create(sampleShell(), kit::KIT::NONE); })},
        // An action has no dispose: only its null calls are made. The plain
        // action overrides none of the code of its abstract base.
        {"kitx::ui::action::Action", noDispose([] { return Ref<Object>(kit::make<Action>(std::string("act"))); })},
        {"kitx::ui::action::AbstractAction",
         noDispose([] { return Ref<Object>(kit::make<Action>(std::string("act"))); })},
        {"kitx::ui::action::ContributionManager", noDispose([] { return Ref<Object>(kit::make<Plain>()); })},
        {"kitx::ui::action::CoolBarManager", contributionSample<CoolBarManager>([] {
             Ref<CoolBarManager> m = kit::make<CoolBarManager>();
             // The control is made before the sample is handed over, so disposing it has a widget
             // to end.
             m->createControl(sampleShell());
             return m;
         })},
        {"kitx::ui::action::GroupMarker",
         contributionSample<GroupMarker>([] { return kit::make<GroupMarker>(std::string("group")); })},
        {"kitx::ui::action::MenuManager", contributionSample<MenuManager>([] {
             Ref<MenuManager> m = kit::make<MenuManager>(std::string("menu"));
             m->add(Ref<IAction>(test::action("entry")));
             // The entry and the context menu both exist before disposal, so both the menu and the
             // entry's widget are ended.
             m->createContextMenu(sampleShell());
             return m;
         })},
        {"kitx::ui::action::Separator", contributionSample<Separator>([] { return kit::make<Separator>(); })},
        {"kitx::ui::action::StatusLineManager", contributionSample<StatusLineManager>([] {
             Ref<StatusLineManager> m = kit::make<StatusLineManager>();
             m->createControl(sampleShell());
             return m;
         })},
        {"kitx::ui::action::SubContributionItem", contributionSample<SubContributionItem>([] {
             return kit::make<SubContributionItem>(Ref<IContributionItem>(kit::make<Separator>()));
         })},
        {"kitx::ui::action::ToolBarContributionItem", contributionSample<ToolBarContributionItem>([] {
             return kit::make<ToolBarContributionItem>(Ref<IToolBarManager>(kit::make<ToolBarManager>()));
         })},
        {"kitx::ui::action::ToolBarManager", contributionSample<ToolBarManager>([] {
             Ref<ToolBarManager> m = kit::make<ToolBarManager>();
             // The item is added before the control is made, so the tool bar has an item widget to
             // end.
             m->add(Ref<IAction>(test::action("tool")));
             m->createControl(sampleShell());
             return m;
         })},
    };
    return s;
}

// Operations that answer otherwise once disposed, with their answer.
const Exceptions& answersDisposed() {
    // The generated calls pass an empty name by default. Once disposed, the manager still keeps
    // its items, so that name finds no group or item and these calls raise
    // IllegalArgumentException.
    static const Excuse noGroup(Expect::raises<kit::kithelper::IllegalArgumentException>(),
                                "the default argument, an empty name, names no group or item of the manager");
    static const Excuse monitor(Expect::works(), "a disposed status line ignores the progress monitor's calls");
    static const Excuse untouched(Expect::works(), "a disposed status line leaves its label and button alone");
    // Keyed by class or interface name, then the call's signature as text.
    static const Exceptions e = {
        {"IContributionManager.appendToGroup(string_view, const Ref<IAction>&)", noGroup},
        {"IContributionManager.appendToGroup(string_view, const Ref<IContributionItem>&)", noGroup},
        {"IContributionManager.prependToGroup(string_view, const Ref<IAction>&)", noGroup},
        {"IContributionManager.prependToGroup(string_view, const Ref<IContributionItem>&)", noGroup},
        {"IContributionManager.insertAfter(string_view, const Ref<IAction>&)", noGroup},
        {"IContributionManager.insertAfter(string_view, const Ref<IContributionItem>&)", noGroup},
        {"IContributionManager.insertBefore(string_view, const Ref<IAction>&)", noGroup},
        {"IContributionManager.insertBefore(string_view, const Ref<IContributionItem>&)", noGroup},
        // The status line is also the progress monitor a running operation
        // holds, which may outlive it: once disposed it ignores the
        // monitor's calls, and leaves its label and button alone.
        {"StatusLine.beginTask(const string&, int)", monitor},
        {"StatusLine.done()", monitor},
        {"StatusLine.internalWorked(double)", monitor},
        {"StatusLine.isCanceled()", monitor},
        {"StatusLine.setCanceled(bool)", monitor},
        {"StatusLine.setTaskName(const string&)", monitor},
        {"StatusLine.subTask(const string&)", monitor},
        {"StatusLine.worked(int)", monitor},
        {"StatusLine.getProgressMonitor()", monitor},
        {"StatusLine.isCancelEnabled()", untouched},
        {"StatusLine.setCancelEnabled(bool)", untouched},
        {"StatusLine.setErrorMessage(const optional<string>&)", untouched},
        {"StatusLine.setErrorMessage(Image*, const optional<string>&)", untouched},
        {"StatusLine.setMessage(const optional<string>&)", untouched},
        {"StatusLine.setMessage(Image*, const optional<string>&)", untouched},
        {"StatusLine.getMessageLabel()", untouched},
        {"StatusLine.isProgressVisible()", untouched},
        {"StatusLine.isCancelButtonVisible()", untouched},
    };
    // The table is built once and shared.
    return e;
}

// Operations whose null argument answers otherwise, with their answer.
const Exceptions& takesNull() {
    // The toolkit's own null check of the parent widget.
    static const Expect toolkitNull =
        Expect::raises<kit::kithelper::IllegalArgumentException>("Argument cannot be null");
    // Adding or removing a null listener raises IllegalArgumentException from the listener list.
    static const Excuse listenerList(Expect::raises<kit::kithelper::IllegalArgumentException>(),
                                     "a listener list refuses null");
    static const std::string fillsNothing = "no parent: an item that makes no widget of its own fills nothing";
    static const std::string none = "null stands for none";
    static const std::string heldNowhere = "null is held nowhere: nothing changes, or none is answered";
    static const std::string menuExists = "the sample's menu exists and is answered without the parent";
    static const Expect works = Expect::works();
    // Keyed like the disposed table, followed by the parameter that is null. butFor makes an
    // exception to an entry: filling a null menu from a MenuManager or a Separator, and a null
    // tool bar from a Separator, reaches the toolkit's own null check instead of working.
    static const Exceptions e = {
        {"ContributionManager.sameItem(const IContributionItem*, const IContributionItem*) a=null",
         {works, "null is the same item as null only"}},
        {"ContributionManager.sameItem(const IContributionItem*, const IContributionItem*) b=null",
         {works, "null is the same item as null only"}},
        {"IContributionItem.fill(Menu*, int) parent=null",
         Excuse(works, fillsNothing).butFor({"MenuManager", "Separator"}, toolkitNull)},
        {"IContributionItem.fill(ToolBar*, int) parent=null",
         Excuse(works, fillsNothing).butFor({"Separator"}, toolkitNull)},
        {"IContributionItem.fill(Composite*) parent=null", {works, fillsNothing}},
        {"IContributionItem.fill(CoolBar*, int) parent=null", {works, fillsNothing}},
        {"IContributionItem.setParent(IContributionManager*) parent=null", {works, "null detaches the item"}},
        {"IMenuManager.addMenuListener(const Ref<IMenuListener>&) listener=null", listenerList},
        {"IMenuManager.removeMenuListener(const Ref<IMenuListener>&) listener=null", listenerList},
        {"ActionContributionItem.truncateTextToFit(const optional<string>&, ToolItem*) toolItem=null",
         {works, "the default argument, no text, answers no text before the tool item is looked at"}},
        {"ContributionManager.setOverrides(Ref<IContributionManagerOverrides>) overrides=null",
         {works, "null restores the default overrides"}},
        {"ContributionManager.indexOf(const Ref<IContributionItem>&) item=null", {works, heldNowhere}},
        {"IContributionManager.remove(const Ref<IContributionItem>&) item=null", {works, heldNowhere}},
        {"MenuManager.isSubstituteFor(IContributionItem*) item=null", {works, heldNowhere}},
        {"ICoolBarManager.setContextMenuManager(const Ref<IMenuManager>&) manager=null", {works, none}},
        {"ToolBarManager.setContextMenuManager(Ref<MenuManager>) manager=null", {works, none}},
        {"IStatusLineManager.setErrorMessage(Image*, const optional<string>&) image=null", {works, none}},
        {"IStatusLineManager.setMessage(Image*, const optional<string>&) image=null", {works, none}},
        {"StatusLine.setErrorMessage(Image*, const optional<string>&) image=null", {works, none}},
        {"StatusLine.setMessage(Image*, const optional<string>&) image=null", {works, none}},
        {"StatusLineManager.createControl(Composite*, int) parent=null",
         {works, "the status line is made only for a parent"}},
        {"ToolBarManager.createControl(Composite*) parent=null", {works, "the tool bar is made only for a parent"}},
        {"MenuManager.createMenuBar(Decorations*) parent=null", {works, menuExists}},
        {"MenuManager.createMenuBar(Shell*) parent=null", {works, menuExists}},
        {"MenuManager.createContextMenu(Control*) parent=null", {works, menuExists}},
        {"IAction.addPropertyChangeListener(const Ref<IPropertyChangeListener>&) listener=null", listenerList},
        {"IAction.removePropertyChangeListener(const Ref<IPropertyChangeListener>&) listener=null",
         {works, heldNowhere}},
        {"IAction.runWithEvent(Event*) event=null", {works, "an action runs without the event that started it"}},
        {"IAction.setDisabledImageDescriptor(Ref<ImageDescriptor>) image=null", {works, none}},
        {"IAction.setHoverImageDescriptor(Ref<ImageDescriptor>) image=null", {works, none}},
        {"IAction.setImageDescriptor(Ref<ImageDescriptor>) image=null", {works, none}},
        {"IAction.setHelpListener(HelpListener*) listener=null", {works, none}},
        {"IAction.setMenuCreator(Ref<IMenuCreator>) creator=null", {works, none}},
        {"ActionContributionItem.handleWidgetSelection(Event*, bool) event=null",
         {works, "no event names no widget: nothing happens"}},
    };
    return e;
}

// Makes the disposed and null tests, each checked against this file's table merged with the widget
// framework's.
QL_DISPOSED_AND_NULL_TESTS(ContributionsDisposed, merged({&answersDisposed(), &widgetsAnswerDisposed()}),
                           merged({&takesNull(), &widgetsTakeNull()}))

}  // namespace
