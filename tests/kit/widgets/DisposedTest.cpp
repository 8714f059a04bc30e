// Every public operation of every widget and item, called on a disposed
// widget ("Widget is disposed") and with null for each object parameter
// ("Argument cannot be null"). The operations come from the headers
// (DisposedCalls.inc, see support/DisposedCalls.h).
#include <gtest/gtest.h>

#include "kit/widgets/Label.h"
#include "kit/widgets/Link.h"
#include "kit/widgets/List.h"
#include "kit/widgets/ProgressBar.h"
#include "kit/widgets/Sash.h"
#include "kit/widgets/ScrollBar.h"
#include "kit/widgets/Text.h"
#include "support/DisposedWidgets.h"

#include "DisposedCalls.inc"

using namespace api_calls;
using namespace api_calls::widgets_made;
using kit::KIT;

kit::graphics::Device* api_calls::sampleDevice() { return sampleDisplay(); }

namespace {

const Samples& samples() {
    static const Samples s = {
        {"kit::widgets::Button", widgetSample<Button>(button)},
        {"kit::widgets::Canvas", widgetSample<Canvas>(canvas)},
        {"kit::widgets::Caret", widgetSample<Caret>(caret)},
        {"kit::widgets::Composite", widgetSample<Composite>(composite)},
        {"kit::widgets::CoolBar", widgetSample<CoolBar>(coolBar)},
        {"kit::widgets::CoolItem", widgetSample<CoolItem>(coolItem)},
        {"kit::widgets::IME", widgetSample<IME>(ime)},
        {"kit::widgets::Label", widgetSample<Label>([] { return Label::create(sampleShell(), KIT::NONE); })},
        {"kit::widgets::Link", widgetSample<Link>([] { return Link::create(sampleShell(), KIT::NONE); })},
        {"kit::widgets::List", widgetSample<List>([] { return List::create(sampleShell(), KIT::MULTI); })},
        {"kit::widgets::Menu", widgetSample<Menu>(popUp)},
        {"kit::widgets::MenuItem", widgetSample<MenuItem>(menuItem)},
        {"kit::widgets::ProgressBar",
         widgetSample<ProgressBar>([] { return ProgressBar::create(sampleShell(), KIT::NONE); })},
        {"kit::widgets::Sash", widgetSample<Sash>([] { return Sash::create(sampleShell(), KIT::NONE); })},
        {"kit::widgets::ScrollBar", widgetSample<ScrollBar>([] {
             return ScrollBar::create(Composite::create(sampleShell(), KIT::H_SCROLL).get(), KIT::HORIZONTAL);
         })},
        {"kit::widgets::Shell", widgetSample<Shell>(shell)},
        {"kit::widgets::Table", widgetSample<Table>(table)},
        {"kit::widgets::TableColumn", widgetSample<TableColumn>(tableColumn)},
        {"kit::widgets::TableItem", widgetSample<TableItem>(tableItem)},
        {"kit::widgets::Text", widgetSample<Text>([] { return Text::create(sampleShell(), KIT::SINGLE); })},
        {"kit::widgets::ToolBar", widgetSample<ToolBar>(toolBar)},
        {"kit::widgets::ToolItem", widgetSample<ToolItem>(toolItem)},
        {"kit::widgets::ToolTip", widgetSample<ToolTip>(toolTip)},
        {"kit::widgets::Tray", widgetSample<Tray>([] { return Tray::create(sampleDisplay(), KIT::NONE); })},
        {"kit::widgets::TrayItem", widgetSample<TrayItem>(trayItem)},
        {"kit::widgets::Tree", widgetSample<Tree>(tree)},
        {"kit::widgets::TreeColumn", widgetSample<TreeColumn>(treeColumn)},
        {"kit::widgets::TreeItem", widgetSample<TreeItem>(treeItem)},
    };
    return s;
}

// Operations that answer on a disposed widget by design. Most are the
// internal steps the toolkit runs on its own widgets, which the Parts list
// without a widget check (public operations begin with one).
const Exceptions& answersDisposed() {
    static const Excuse idempotent = "disposal is idempotent";
    static const Excuse protocol = "the dispose protocol itself";
    static const Excuse state = "answers the state it asks about";
    static const Excuse names = "names and text utilities that read no state of the widget";
    static const Excuse error = "raises the code it is given";
    static const Excuse events =
        "the event path the toolkit uses on its own widgets has no widget check; a disposed "
        "widget has no listener left to send to";
    static const Excuse noCheck = "specified without a widget check";
    static const Excuse native =
        "an internal step without a widget check: the native call on the released handle "
        "fails with its own error";
    static const Excuse internal = "an internal step the toolkit runs on its own widgets, without a widget check";
    static const Exceptions e = {
        {"Button.click()", noCheck},
        {"Button.isDefaultButton()", noCheck},
        {"Button.setDefault(bool)", noCheck},
        {"Caret.killFocus()", internal},
        {"Caret.setImeFont()", internal},
        {"Caret.updateImeWindow()", internal},
        {"Composite.findDeferredControl()", internal},
        {"Composite.fixTabList(Control*)", internal},
        {"Composite.getChildrenCount()", internal},
        {"Composite.getChildrenInternal()", internal},
        {"Composite.getTabListInternal()", internal},
        {"Composite.hasDeferredPositions()", internal},
        {"Composite.heldChildren()", internal},
        {"Composite.hooksKeys()", internal},
        {"Composite.minimumSize(int, int, bool)", internal},
        {"Composite.removeControl(Control*)", internal},
        {"Composite.resizeChildren()", internal},
        {"Composite.setLayoutDeferred(bool)", internal},
        {"Composite.setResizeChildren(bool)", internal},
        {"Control.applyBackgroundPixel(OptionalPixel)", internal},
        {"Control.applyForegroundPixel(OptionalPixel)", internal},
        {"Control.applyToolTipText(Shell*, string_view)", internal},
        {"Control.computeTabGroup()", internal},
        {"Control.computeTabList()", internal},
        {"Control.computeTabRoot()", internal},
        {"Control.defaultBackground()", internal},
        {"Control.defaultForeground()", internal},
        {"Control.dragDetectAt(int, int, int, int, int)", internal},
        {"Control.dragDetectMouseEvent(MouseEvent*)", internal},
        {"Control.enableDrag(bool)", internal},
        {"Control.findBackgroundControl()", internal},
        {"Control.findCursor()", internal},
        {"Control.findImageControl()", internal},
        {"Control.findMenus(Control*)", internal},
        {"Control.findThemeControl()", internal},
        {"Control.forceResize()", internal},
        {"Control.getBackgroundPixel()", internal},
        {"Control.getClipboardText()", internal},
        {"Control.getCodePage()", internal},
        {"Control.getForegroundPixel()", internal},
        {"Control.hasFocus()", internal},
        {"Control.isAncestorOf(Control*)", internal},
        {"Control.isPointerInside()", internal},
        {"Control.isTabGroup()", internal},
        {"Control.isTabItem()", internal},
        {"Control.markLayout(bool, bool)", internal},
        {"Control.menuShell()", internal},
        {"Control.mnemonicHit(char16_t)", internal},
        {"Control.mnemonicMatch(char16_t)", internal},
        {"Control.parentInternal()", internal},
        {"Control.redrawChildren()", internal},
        {"Control.refreshBackground()", internal},
        {"Control.refreshCursor()", internal},
        {"Control.sendMoveEvent()", internal},
        {"Control.sendResizeEvent()", internal},
        {"Control.setRadioFocus()", internal},
        {"Control.setRadioSelection(bool)", internal},
        {"Control.setTabGroupFocus()", internal},
        {"Control.setTabItemFocus()", internal},
        {"Control.traverseEscape()", internal},
        {"Control.traverseEvent(Event*)", internal},
        {"Control.traversePage(bool)", internal},
        {"Control.traverseReturn()", internal},
        {"Control.trySetFocus()", internal},
        {"Control.updateBackgroundColor()", internal},
        {"Control.updateBackgroundImage()", internal},
        {"Control.updateImages()", internal},
        {"Control.updateLayout(bool, bool)", internal},
        {"CoolBar.createItem(CoolItem*, int)", native},
        {"CoolBar.destroyItem(CoolItem*)", native},
        {"CoolBar.getLastIndexOfRow(int)", internal},
        {"CoolBar.getMargin(int)", internal},
        {"CoolBar.isLastItemOfRow(int)", internal},
        {"CoolBar.itemOfId(int)", internal},
        {"CoolBar.separatorWidth()", internal},
        {"CoolItem.getBandId()", internal},
        {"Decorations.acceleratorCount()", internal},
        {"Decorations.accelerators()", internal},
        {"Decorations.addMenu(Menu*)", internal},
        {"Decorations.bringToTop()", internal},
        {"Decorations.closeWidget()", internal},
        {"Decorations.createAccelerators()", internal},
        {"Decorations.destroyAccelerators()", internal},
        {"Decorations.fixDecorations(Decorations*, Control*, const vector<Menu*>&)", internal},
        {"Decorations.removeMenu(Menu*)", internal},
        {"Decorations.restoreFocus()", internal},
        {"Decorations.setDefaultButtonInternal(Button*, bool)", internal},
        {"Decorations.setSavedFocus(Control*)", internal},
        {"IME.isInlineEnabled()", noCheck},
        {"Menu.createItem(MenuItem*, int)", native},
        {"Menu.destroyItem(MenuItem*)", native},
        {"Menu.foregroundPixel()", internal},
        {"Menu.getNativeItemCount()", internal},
        {"Menu.imageIndex(Image*)", internal},
        {"Menu.setCascade(MenuItem*)", internal},
        {"MenuItem.fixMenus(Decorations*)", internal},
        {"MenuItem.getId()", internal},
        {"ScrollBar.scrollBarType()", internal},
        {"Shell.createToolTip(ToolTip*)", internal},
        {"Shell.destroyToolTip(ToolTip*)", internal},
        {"Shell.findToolTip(int)", internal},
        {"Shell.fixActiveShell()", noCheck},
        {"Shell.fixShell(Shell*, Control*)", noCheck},
        {"Shell.fixToolTip()", internal},
        {"Shell.getCurrentToolTip()", internal},
        {"Shell.releaseBrushes()", noCheck},
        {"Shell.setActiveControl(Control*)", internal},
        {"Shell.updateModal()", noCheck},
        {"Table.getFocusIndex()", internal},
        {"Table.getResizeCount()", internal},
        {"Table.isCustomDraw()", internal},
        {"Table.itemSlots()", internal},
        {"Table.shownColumns()", internal},
        {"TableItem.isCached()", internal},
        {"ToolBar.createItem(ToolItem*, int)", native},
        {"ToolBar.destroyItem(ToolItem*)", internal},
        {"ToolBar.itemOfId(int)", internal},
        {"ToolBar.layoutItems()", internal},
        {"ToolBar.setDropDownStyles(bool)", internal},
        {"ToolBar.setRowCount(int)", internal},
        {"ToolBar.updateTransparentStyle(bool)", internal},
        {"ToolItem.getButtonStyle()", internal},
        {"ToolItem.getCommandId()", internal},
        {"ToolItem.releaseImages()", internal},
        {"ToolItem.resizeControl()", internal},
        {"ToolItem.setRadioSelection(bool)", internal},
        {"Tray.createItem(TrayItem*, int)", noCheck},
        {"Tray.destroyItem(TrayItem*)", noCheck},
        {"Tray.findItemById(int)", internal},
        {"TrayItem.forgetToolTip()", internal},
        {"TrayItem.getToolTipInternal()", internal},
        {"Tree.getFocusItem()", internal},
        {"Tree.itemSlots()", internal},
        {"TreeItem.isCached()", internal},
        {"Widget.addListenerInternal(EventType, Listener*)", events},
        {"Widget.dispose()", idempotent},
        {"Widget.error(ErrorCode, source_location)", error},
        {"Widget.filters(EventType)", events},
        {"Widget.findItem(intptr_t)", events},
        {"Widget.fixMnemonic(string_view)", names},
        {"Widget.fixMnemonicSpaces(string_view, bool)", names},
        {"Widget.getMenu()", {"the base hook answers null without a widget check", {"MenuItem"}}},
        {"Widget.getName()", names},
        {"Widget.getNameText()", names},
        {"Widget.getState()", state},
        {"Widget.hooks(EventType)", events},
        {"Widget.isDisposed()", state},
        {"Widget.postEvent(EventType)", events},
        {"Widget.postEventRecord(EventType, Ref<Event>)", events},
        {"Widget.release(bool)", protocol},
        {"Widget.sendEvent(Event*)", events},
        {"Widget.sendEventRecord(EventType, Ref<Event>)", events},
        {"Widget.sendEventType(EventType)", events},
        {"Widget.sendFocusEvent(EventType)", events},
        {"Widget.sendOrPostEvent(EventType, Ref<Event>, bool)", events},
    };
    return e;
}

// Operations whose object parameter may be null.
const Exceptions& takesNull() {
    static const Excuse clears = "null restores the default or removes the value";
    static const Excuse notValid = "a null array is refused as not valid (error 5), like a null entry";
    static const Excuse notCascade = "a push item refuses any menu as not a cascade (error 27) first";
    static const Excuse internal = "an internal step without argument checks; null finds or changes nothing";
    static const Excuse newEvent = "a null event is replaced by a new one";
    static const Excuse answersFalse = "null is no descendant: false";
    static const Excuse zOrder = "null moves the control to the top or the bottom of the z-order";
    static const Exceptions e = {
        {"Button.setImage(Image*) image=null", clears},
        {"Canvas.setCaret(Caret*) caret=null", clears},
        {"Canvas.setIME(IME*) ime=null", clears},
        {"Caret.setFont(Font*) font=null", clears},
        {"Caret.setImage(Image*) image=null", clears},
        {"Composite.changed(const vector<Control*>*) controls=null", notValid},
        {"Composite.fixTabList(Control*) control=null", internal},
        {"Composite.layoutControls(const vector<Control*>*) controls=null", notValid},
        {"Composite.removeControl(Control*) control=null", internal},
        {"Composite.setLayout(Ref<Layout>) layout=null", clears},
        {"Composite.setTabList(const vector<Control*>*) tabList=null", clears},
        {"Control.applyToolTipText(Shell*, string_view) shell=null", internal},
        {"Control.findMenus(Control*) control=null", internal},
        {"Control.isAncestorOf(Control*) control=null", answersFalse},
        {"Control.moveAbove(Control*) control=null", zOrder},
        {"Control.moveBelow(Control*) control=null", zOrder},
        {"Control.setBackground(Color*) color=null", clears},
        {"Control.setBackgroundImage(Image*) image=null", clears},
        {"Control.setCursor(Cursor*) cursor=null", clears},
        {"Control.setFont(Font*) font=null", clears},
        {"Control.setForeground(Color*) color=null", clears},
        {"Control.setLayoutData(Ref<Object>) layoutData=null", clears},
        {"Control.setMenu(Menu*) menu=null", clears},
        {"Control.setRegion(Region*) region=null", clears},
        {"Control.translateMnemonicEvent(Event*, Control*) control=null", internal},
        {"Control.translateMnemonicEvent(Event*, Control*) event=null", internal},
        {"Control.updateFont(Font*, Font*) newFont=null", internal},
        {"Control.updateFont(Font*, Font*) oldFont=null", internal},
        {"CoolItem.setControl(Control*) control=null", clears},
        {"Decorations.addMenu(Menu*) menu=null", internal},
        {"Decorations.fixDecorations(Decorations*, Control*, const vector<Menu*>&) control=null", internal},
        {"Decorations.fixDecorations(Decorations*, Control*, const vector<Menu*>&) newDecorations=null", internal},
        {"Decorations.removeMenu(Menu*) menu=null", internal},
        {"Decorations.setDefaultButton(Button*) button=null", clears},
        {"Decorations.setDefaultButtonInternal(Button*, bool) button=null", internal},
        {"Decorations.setImage(Ref<Image>) image=null", clears},
        {"Decorations.setMenuBar(Menu*) menu=null", clears},
        {"Decorations.setSavedFocus(Control*) control=null", internal},
        {"Item.setImage(Ref<Image>) image=null", clears},
        {"Label.setImage(Image*) image=null", clears},
        {"Menu.imageIndex(Image*) image=null", internal},
        {"Menu.setBackground(Color*) color=null", clears},
        {"Menu.setBackgroundImage(Image*) image=null", clears},
        {"Menu.setCascade(MenuItem*) item=null", internal},
        {"Menu.setDefaultItem(MenuItem*) item=null", clears},
        {"Menu.setForeground(Color*) color=null", clears},
        {"MenuItem.fixMenus(Decorations*) newParent=null", internal},
        {"MenuItem.setMenu(Menu*) menu=null", notCascade},
        {"MenuItem.setMenuInternal(Menu*, bool) menu=null", internal},
        {"Shell.destroyToolTip(ToolTip*) toolTip=null", internal},
        {"Shell.fixShell(Shell*, Control*) newShell=null", internal},
        {"Shell.setActiveControl(Control*) control=null", internal},
        {"Table.setSortColumn(TableColumn*) column=null", clears},
        {"TableItem.setBackground(Color*) color=null", clears},
        {"TableItem.setBackgroundAt(int, Color*) color=null", clears},
        {"TableItem.setFont(Font*) font=null", clears},
        {"TableItem.setFontAt(int, Font*) font=null", clears},
        {"TableItem.setForeground(Color*) color=null", clears},
        {"TableItem.setForegroundAt(int, Color*) color=null", clears},
        {"TableItem.setImageAt(int, Ref<Image>) image=null", clears},
        {"ToolBar.setDisabledImageList(Ref<ImageList>) list=null", clears},
        {"ToolBar.setHotImageList(Ref<ImageList>) list=null", clears},
        {"ToolBar.setImageList(Ref<ImageList>) list=null", clears},
        {"ToolItem.setControl(Control*) control=null", clears},
        {"ToolItem.setDisabledImage(Ref<Image>) image=null", clears},
        {"ToolItem.setHotImage(Ref<Image>) image=null", clears},
        {"Tray.destroyItem(TrayItem*) item=null", internal},
        {"TrayItem.setToolTip(ToolTip*) toolTip=null", clears},
        {"Tree.setInsertMark(TreeItem*, bool) item=null", clears},
        {"Tree.setSortColumn(TreeColumn*) column=null", clears},
        {"TreeItem.setBackground(Color*) color=null", clears},
        {"TreeItem.setBackgroundAt(int, Color*) color=null", clears},
        {"TreeItem.setFont(Font*) font=null", clears},
        {"TreeItem.setFontAt(int, Font*) font=null", clears},
        {"TreeItem.setForeground(Color*) color=null", clears},
        {"TreeItem.setForegroundAt(int, Color*) color=null", clears},
        {"TreeItem.setImageAt(int, Ref<Image>) image=null", clears},
        {"Widget.addListenerInternal(EventType, Listener*) listener=null", internal},
        {"Widget.notifyListeners(EventType, Ref<Event>) event=null", newEvent},
        {"Widget.postEventRecord(EventType, Ref<Event>) event=null", newEvent},
        {"Widget.sendEventRecord(EventType, Ref<Event>) event=null", newEvent},
        {"Widget.sendOrPostEvent(EventType, Ref<Event>, bool) event=null", newEvent},
        {"Widget.setData(Ref<Object>) value=null", clears},
        {"Widget.setKeyedData(string_view, Ref<Object>) value=null", clears},
    };
    return e;
}

TEST(WidgetsDisposed, TheTableCoversEveryClassAndItsExceptionsNameItsCalls) {
    EXPECT_EQ(lines(tableProblems(subjects, calls, samples(), {&answersDisposed(), &takesNull()})), "");
}

TEST(WidgetsDisposed, EveryOperationOfADisposedWidgetRaisesWidgetIsDisposed) {
    Fixture f;
    const Report r = runDisposed(f, calls, samples(), answersDisposed());
    EXPECT_GT(r.calls, 0);
    EXPECT_EQ(lines(r.faults), "") << r.faults.size() << " of " << r.calls << " calls";
}

TEST(WidgetsDisposed, EveryNullObjectArgumentRaisesTheNullError) {
    Fixture f;
    const Report r = runNull(f, calls, samples(), takesNull());
    EXPECT_GT(r.calls, 0);
    EXPECT_EQ(lines(r.faults), "") << r.faults.size() << " of " << r.calls << " calls";
}

}  // namespace
