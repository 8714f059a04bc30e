// Every operation that ties two objects of the toolkit, the framework or the
// forms library (a parent, an owner, a menu or cascade, an item of a
// collection or manager), a row each: the test that gives it the object
// itself, an ancestor and a descendant and sees a cycle refused before
// anything changes, or why the operation can form none. The generator
// (tools/api-calls/generate.py) lists every public operation of that kind in
// the headers and fails when one has no row here, or a row names none.
#pragma once

namespace api_calls {

struct RelationRow {
    const char* operation;  // "Class.operation(parameters)", as the tables name it
    const char* tried;  // "folder Suite.Test" that tries it, or "no cycle: why"
};

inline constexpr RelationRow relationRows[] = {
    // The toolkit.
    {"Control.setParent(Composite*)",
     "kit/widgets ControlTest.ReparentingUnderItselfOrADescendantIsRefusedAndChangesNothing"},
    {"MenuItem.setMenu(Menu*)", "kit/widgets MenuTest.ACascadeThatWouldHoldItsOwnMenuIsRefusedAndChangesNothing"},
    {"Menu.setCascade(MenuItem*)", "kit/widgets RelationCyclesTest.NoMenuNamesItsOwnItemOrOneBelowAsItsCascade"},
    {"Control.setMenu(Menu*)", "kit/widgets RelationCyclesTest.MenusOfAShellAboveOrBelowAreRefused"},
    {"Decorations.setMenuBar(Menu*)", "kit/widgets RelationCyclesTest.MenusOfAShellAboveOrBelowAreRefused"},
    {"ImageList.add(Image*)", "kit/widgets RelationCyclesTest.AnImageAddedTwiceToAListTakesTwoEntriesAndBothWork"},
    {"Region.add(const Rectangle*)", "kit/graphics RegionPathTest.ARegionAddedToItselfOrItsOwnBoundsKeepsItsArea"},
    {"Region.add(const Region*)", "kit/graphics RegionPathTest.ARegionAddedToItselfOrItsOwnBoundsKeepsItsArea"},
    // The framework.
    {"IContributionManager.add(const Ref<IContributionItem>&)",
     "kitx/ui/action MenuManagerTest.AManagerIsNeverAddedToItselfOrToAManagerInsideIt"},
    {"ContributionManager.insert(int, const Ref<IContributionItem>&)",
     "kitx/ui/action MenuManagerTest.AManagerIsNeverAddedToItselfOrToAManagerInsideIt"},
    {"IContributionItem.setParent(IContributionManager*)",
     "kitx/ui/action RelationCyclesTest.NoManagerHoldsItselfOrAManagerAboveIt"},
    {"IContributionManager.add(const Ref<IAction>&)",
     "kitx/ui/action RelationCyclesTest.AnActionAddedTwiceAndBelowMakesAnItemEachThatAllFollowIt"},
    {"ICoolBarManager.add(const Ref<IToolBarManager>&)",
     "kitx/ui/action RelationCyclesTest.ACoolBarManagerTakesTheSameToolBarManagerTwiceAndWorksAfter"},
    {"WindowManager.add(Window*)", "kitx/ui/window WindowTest.AManagerTakesAWindowAndThoseItParentsOnceEach"},
    {"Viewer.setInput(const Ref<Object>&)",
     "kitx/ui/viewers Inputs/WidgetInputTest.AViewerShowingItsOwnLineageNeverWalksForEverAndRefreshes"},
    {"AbstractTableViewer.add(const Elements&)",
     "kitx/ui/viewers ViewerRelationsTest.ATableViewerGivenItsInputOrAShownElementAgainEndsEveryWalk"},
    {"AbstractTableViewer.add(const Ref<Object>&)",
     "kitx/ui/viewers ViewerRelationsTest.ATableViewerGivenItsInputOrAShownElementAgainEndsEveryWalk"},
    {"AbstractTableViewer.insert(const Ref<Object>&, int)",
     "kitx/ui/viewers ViewerRelationsTest.ATableViewerGivenItsInputOrAShownElementAgainEndsEveryWalk"},
    {"AbstractTreeViewer.add(const Ref<Object>&, const Elements&)",
     "kitx/ui/viewers ViewerRelationsTest.ATreeViewerToldOfAnElementUnderItselfOrItsDescendantEndsEveryWalk"},
    {"AbstractTreeViewer.insert(const Ref<Object>&, const Ref<Object>&, int)",
     "kitx/ui/viewers ViewerRelationsTest.ATreeViewerToldOfAnElementUnderItselfOrItsDescendantEndsEveryWalk"},
    // The forms library.
    {"Form.setOwner(Form*)", "forms FormTest.AFormNeverOwnsItselfOrAFormThatOwnsIt"},
    {"Control.setParent(Control*)", "forms ControlTree.AControlIsNeverAddedToItselfOrToAControlInsideIt"},
    {"ControlCollection.add(Control*)", "forms ControlTree.AControlIsNeverAddedToItselfOrToAControlInsideIt"},
    {"MenuItemCollection.add(Ref<MenuItem>)", "forms/menu MenuItems.MovingAndRemovingKeepListAndNativeMenuInStep"},
    {"MenuItemCollection.add(const vector<Ref<MenuItem>>&)",
     "forms/menu MenuItems.MovingAndRemovingKeepListAndNativeMenuInStep"},
    {"MenuItemCollection.insert(size_t, Ref<MenuItem>)",
     "forms/menu MenuItems.MovingAndRemovingKeepListAndNativeMenuInStep"},
    {"Form.setMenu(Ref<MainMenu>)",
     "forms RelationCyclesTest.AMainMenuGivenToAFormItsOwnerAndAFormItOwnsServesTheLast"},
};

}  // namespace api_calls
