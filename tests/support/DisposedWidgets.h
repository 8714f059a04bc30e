// Live widgets for the disposed-and-null tests (support/DisposedCalls.h): the
// controls and items an operation takes, made on one shell of the test
// thread's display, and the sample of a widget class (made by a factory,
// disposed by Widget::dispose, "Widget is disposed" afterwards). The test
// program defines api_calls::sampleDevice() as the display.
#pragma once

#include "kit/KIT.h"
#include "kit/events/MouseEvent.h"
#include "kit/kithelper/Runnable.h"
#include "kit/widgets/Button.h"
#include "kit/widgets/Canvas.h"
#include "kit/widgets/Caret.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/CoolBar.h"
#include "kit/widgets/CoolItem.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/IME.h"
#include "kit/widgets/ImageList.h"
#include "kit/widgets/Layout.h"
#include "kit/widgets/Menu.h"
#include "kit/widgets/MenuItem.h"
#include "kit/widgets/Shell.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableColumn.h"
#include "kit/widgets/TableItem.h"
#include "kit/widgets/ToolBar.h"
#include "kit/widgets/ToolItem.h"
#include "kit/widgets/ToolTip.h"
#include "kit/widgets/Tray.h"
#include "kit/widgets/TrayItem.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeColumn.h"
#include "kit/widgets/TreeItem.h"
#include "support/DisposedGraphics.h"

namespace api_calls {

// The display every sample is made on: the default display, fetched on the first call and held in
// a function-local static, so each later call returns the same pointer for the rest of the
// program.
inline kit::widgets::Display* sampleDisplay() {
    // The static Ref holds the display, and get() below hands out a raw pointer to it. Callers
    // must not release that pointer themselves.
    static Ref<kit::widgets::Display> d = kit::widgets::Display::getDefault();
    return d.get();
}

// The shell every live control is made in; it stays for the whole program.
inline kit::widgets::Shell* sampleShell() {
    // Made once, on the first call, with SHELL_TRIM style, and held in a static so every control
    // factory below parents its widget in this one shell. Calling sampleDisplay() here makes the
    // display first if no earlier call has.
    static Ref<kit::widgets::Shell> s = kit::widgets::Shell::create(sampleDisplay(), kit::KIT::SHELL_TRIM);
    // The same shell is returned on every call, so children made by one test stay in it unless
    // they are disposed.
    return s.get();
}

// A layout that places nothing.
class NoLayout : public kit::widgets::Layout {
public:
    // Answers a zero size whatever composite, hints and flag it is given, so a composite laid out
    // with it asks for no room on its account.
    kit::graphics::Point computeSize(kit::widgets::Composite*, int, int, bool) override { return {0, 0}; }
    // Moves no child. This is the layout Live<Layout> hands to calls that take one, so applying it
    // changes no control's bounds.
    void layout(kit::widgets::Composite*, bool) override {}
};

// Wraps a factory of widgets of class T into a Sample for the disposed tests. The sample has three
// parts: a maker that calls the factory for a fresh widget each time, a step that disposes it, and
// ERROR_WIDGET_DISPOSED, the code a call is expected to raise afterwards.
template <class T>
Sample widgetSample(Ref<T> (*made)()) {
    // The factory pointer is captured by value, so the Sample does not depend on this call's
    // frame. The Fixture is not used by the maker. T must convert to Object, because the Ref<T> is
    // returned as Ref<Object>, and must be a Widget for the second lambda to reach
    // Widget::dispose.
    return {[made](Fixture&) -> Ref<Object> { return made(); },
            [](Object* o) { dynamic_cast<kit::widgets::Widget*>(o)->dispose(); }, kit::KIT::ERROR_WIDGET_DISPOSED};
}

namespace widgets_made {
using namespace kit::widgets;
using kit::KIT;
// Every factory makes a new widget on each call, so no two samples share one. Controls are made
// directly in the shared shell with the plainest style, NONE, unless a kind needs another.
inline Ref<Composite> composite() { return Composite::create(sampleShell(), KIT::NONE); }
inline Ref<Canvas> canvas() { return Canvas::create(sampleShell(), KIT::NONE); }
// A PUSH button also serves, in the Live list below, as the sample for Widget and Control.
inline Ref<Button> button() { return Button::create(sampleShell(), KIT::PUSH); }
// A POP_UP menu of the shared shell. It is also the parent that menuItem() makes for each item.
inline Ref<Menu> popUp() { return Menu::create(sampleShell(), KIT::POP_UP); }
// Each item gets its own new pop-up menu as parent. Only the item's Ref is returned; the menu's
// Ref is a temporary of this expression.
inline Ref<MenuItem> menuItem() { return MenuItem::create(popUp().get(), KIT::PUSH); }
// Trees and tables are made with MULTI style. TreeItem and TreeColumn below each take a new tree
// of their own.
inline Ref<Tree> tree() { return Tree::create(sampleShell(), KIT::MULTI); }
// A new tree is made for every item, so items from two calls never share a parent.
inline Ref<TreeItem> treeItem() { return TreeItem::create(tree().get(), KIT::NONE); }
inline Ref<TreeColumn> treeColumn() { return TreeColumn::create(tree().get(), KIT::NONE); }
inline Ref<Table> table() { return Table::create(sampleShell(), KIT::MULTI); }
// As with trees, each table item and each table column is made in a fresh table made for it alone.
inline Ref<TableItem> tableItem() { return TableItem::create(table().get(), KIT::NONE); }
inline Ref<TableColumn> tableColumn() { return TableColumn::create(table().get(), KIT::NONE); }
inline Ref<ToolBar> toolBar() { return ToolBar::create(sampleShell(), KIT::NONE); }
// A PUSH item in a new tool bar made for it alone.
inline Ref<ToolItem> toolItem() { return ToolItem::create(toolBar().get(), KIT::PUSH); }
inline Ref<CoolBar> coolBar() { return CoolBar::create(sampleShell(), KIT::NONE); }
// Each cool item is made in a new cool bar of its own. There is no Live entry for CoolBar itself,
// only for CoolItem.
inline Ref<CoolItem> coolItem() { return CoolItem::create(coolBar().get(), KIT::NONE); }
// A tool tip whose parent is the shared shell, made with no style bits.
inline Ref<ToolTip> toolTip() { return ToolTip::create(sampleShell(), KIT::NONE); }
// The tray is asked of the display rather than created. Every tray item that trayItem() makes is
// therefore added to the tray this call returns.
inline Ref<Tray> tray() { return sampleDisplay()->getSystemTray(); }
inline Ref<TrayItem> trayItem() { return TrayItem::create(tray().get(), KIT::NONE); }
// Caret and IME each take a new canvas, made by canvas(), as their parent.
inline Ref<Caret> caret() { return Caret::create(canvas().get(), KIT::NONE); }
inline Ref<IME> ime() { return IME::create(canvas().get(), KIT::NONE); }
// A shell made as a child of the shared shell, with the same SHELL_TRIM style. It is the sample
// for both Decorations and Shell, so disposing it leaves the shared shell in place.
inline Ref<Shell> shell() { return Shell::create(sampleShell(), KIT::SHELL_TRIM); }
}  // namespace widgets_made

// A live widget of class T, made fresh for each argument: a call may change
// or dispose what it is given.
#define QL_LIVE_WIDGET(T, made)                                                     \
    template <>                                                                     \
    struct Live<T> {                                                                \
        static T* get(Fixture& f) { return kept(f, Ref<T>(widgets_made::made())); } \
    };
// Each line defines Live<T>::get for one class. It calls the factory named second, wraps the
// result in a Ref<T>, and returns what kept(f, …) gives back for it. A new widget is made on every
// get, so a call that changes or disposes its argument cannot affect the next one.
QL_LIVE_WIDGET(kit::widgets::Widget, button)
QL_LIVE_WIDGET(kit::widgets::Control, button)
QL_LIVE_WIDGET(kit::widgets::Composite, composite)
QL_LIVE_WIDGET(kit::widgets::Canvas, canvas)
QL_LIVE_WIDGET(kit::widgets::Button, button)
QL_LIVE_WIDGET(kit::widgets::Decorations, shell)
QL_LIVE_WIDGET(kit::widgets::Shell, shell)
QL_LIVE_WIDGET(kit::widgets::Menu, popUp)
QL_LIVE_WIDGET(kit::widgets::MenuItem, menuItem)
QL_LIVE_WIDGET(kit::widgets::Tree, tree)
QL_LIVE_WIDGET(kit::widgets::TreeItem, treeItem)
QL_LIVE_WIDGET(kit::widgets::TreeColumn, treeColumn)
QL_LIVE_WIDGET(kit::widgets::Table, table)
QL_LIVE_WIDGET(kit::widgets::TableItem, tableItem)
QL_LIVE_WIDGET(kit::widgets::TableColumn, tableColumn)
QL_LIVE_WIDGET(kit::widgets::ToolBar, toolBar)
QL_LIVE_WIDGET(kit::widgets::ToolItem, toolItem)
QL_LIVE_WIDGET(kit::widgets::CoolItem, coolItem)
QL_LIVE_WIDGET(kit::widgets::ToolTip, toolTip)
QL_LIVE_WIDGET(kit::widgets::TrayItem, trayItem)
QL_LIVE_WIDGET(kit::widgets::Caret, caret)
QL_LIVE_WIDGET(kit::widgets::IME, ime)
#undef QL_LIVE_WIDGET

template <>
struct Live<kit::widgets::Layout> {
    // A NoLayout made with kit::make and passed to kept with the fixture, so a call given a layout
    // places nothing.
    static kit::widgets::Layout* get(Fixture& f) { return kept(f, kit::make<NoLayout>()); }
};
template <>
struct Live<kit::widgets::ImageList> {
    // An image list made by kit::make with the single argument 0. It is created by itself, not
    // taken from a widget.
    static kit::widgets::ImageList* get(Fixture& f) { return kept(f, kit::make<kit::widgets::ImageList>(0)); }
};
template <>
struct Live<kit::events::MouseEvent> {
    // Builds a mouse event that names a live, undisposed button, for calls that take a MouseEvent.
    static kit::events::MouseEvent* get(Fixture& f) {
        // A plain Event is made first because the MouseEvent is constructed from one.
        auto event = kit::make<kit::events::Event>();
        // The widget is set before the MouseEvent is made, so the event handed in already names
        // the button. The raw pointer from Live<Button>::get is wrapped in a Ref to fit the widget
        // field.
        event->widget = Ref<kit::widgets::Widget>(Live<kit::widgets::Button>::get(f));
        // Only the MouseEvent is passed to kept. The plain Event's Ref ends with this function.
        return kept(f, kit::make<kit::events::MouseEvent>(event.get()));
    }
};
template <>
struct Live<kit::kithelper::Runnable> {
    // A runnable whose run does nothing, so a call that runs it or schedules it leaves no side
    // effect for the test to see.
    struct Nothing : kit::kithelper::Runnable {
        void run() override {}
    };
    // A fresh Nothing per get, kept with the fixture like the other Live values.
    static kit::kithelper::Runnable* get(Fixture& f) { return kept(f, kit::make<Nothing>()); }
};

// The operations of the widgets layer that answer on a disposed widget by
// design, shared by the tests of the layers above. Most are the
// internal steps the toolkit runs on its own widgets, which the Parts list
// without a widget check (public operations begin with one).
inline const Exceptions& widgetsAnswerDisposed() {
    // The Excuses are made once, on the first call of this function. Each one is the reason a
    // listed operation may answer on a disposed widget instead of raising ERROR_WIDGET_DISPOSED.
    static const Excuse idempotent = "disposal is idempotent";
    static const Excuse protocol = "the dispose protocol itself";
    static const Excuse state = "answers the state it asks about";
    static const Excuse names = "names and text utilities that read no state of the widget";
    // Widget.error is listed under this excuse: it raises the code it is passed, not the disposed
    // code.
    static const Excuse error = "raises the code it is given";
    // The excuse for the event methods of Widget: sending, posting, hooks, filters and listener
    // registration.
    static const Excuse events =
        "the event path the toolkit uses on its own widgets has no widget check; a disposed "
        "widget has no listener left to send to";
    static const Excuse noCheck = "specified without a widget check";
    // Used for createItem and destroyItem of CoolBar and Menu, and for ToolBar.createItem, where a
    // failure comes from the native call rather than from a widget check.
    static const Excuse native =
        "an internal step without a widget check: the native call on the released handle "
        "fails with its own error";
    // The excuse most entries use.
    static const Excuse internal = "an internal step the toolkit runs on its own widgets, without a widget check";
    // Keys are written as Class.method(parameter types). Each value is one of the Excuses above
    // or, as for Widget.getMenu, a reason together with a list of class names. Entries are grouped
    // by class, then ordered by name.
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
    // The table is built on the first call; every call returns the same const object.
    return e;
}

// The operations of the widgets layer whose object parameter may be null.
inline const Exceptions& widgetsTakeNull() {
    // The reasons a listed parameter may be null without an argument-null error. Each reason says
    // what the call does instead.
    static const Excuse clears = "null restores the default or removes the value";
    // Marks the null collection of Composite.changed and Composite.layoutControls, which the
    // excuse says are refused as not valid, error 5, as a null entry is.
    static const Excuse notValid = "a null array is refused as not valid (error 5), like a null entry";
    // MenuItem.setMenu with null: the excuse says a push item raises error 27, not a cascade,
    // before it looks at the menu.
    static const Excuse notCascade = "a push item refuses any menu as not a cascade (error 27) first";
    static const Excuse internal = "an internal step without argument checks; null finds or changes nothing";
    // The event-taking methods of Widget listed with newEvent accept a null event and, by this
    // excuse, send or post a new one in its place.
    static const Excuse newEvent = "a null event is replaced by a new one";
    static const Excuse answersFalse = "null is no descendant: false";
    static const Excuse zOrder = "null moves the control to the top or the bottom of the z-order";
    // Unlike the plain-text Excuses, this one also carries ERROR_ARGUMENT_NOT_VALID, the code the
    // call is expected to raise. It is used only for the [0]=null keys of Composite and
    // Decorations.
    static const Excuse nullEntry(kit::KIT::ERROR_ARGUMENT_NOT_VALID, "a null entry is refused as not valid (error 5)");
    // A key names the operation, then the parameter set to null. A suffix [0] means the collection
    // itself is given, with a null first entry. Entries built with Expect::works() state that the
    // call completes, even when the entry is an internal step.
    static const Exceptions e = {
        {"Composite.changed(const vector<Control*>*) controls[0]=null", nullEntry},
        {"Composite.layoutControls(const vector<Control*>*) controls[0]=null", nullEntry},
        {"Composite.setTabList(const vector<Control*>*) tabList[0]=null", nullEntry},
        {"Decorations.setImages(const vector<Ref<Image>>*) images[0]=null", nullEntry},
        {"Decorations.fixDecorations(Decorations*, Control*, const vector<Menu*>&) menus[0]=null",
         {Expect::works(), "an internal step without argument checks; a null menu is passed over"}},
        {"TableItem.setImages(const vector<Ref<Image>>&) images[0]=null",
         {Expect::works(), "a null entry clears that column's image"}},
        {"TreeItem.setImages(const vector<Ref<Image>>&) images[0]=null",
         {Expect::works(), "a null entry clears that column's image"}},
        {"Tree.setSelectionItems(const vector<TreeItem*>&) items[0]=null",
         {Expect::works(), "null entries are passed over"}},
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
    // Built once, on the first call, like widgetsAnswerDisposed; the same table is returned after.
    return e;
}

}  // namespace api_calls
