// Live widgets for the disposed-and-null tests (support/DisposedCalls.h): the
// controls and items an operation takes, made on one shell of the test
// thread's display, and the sample of a widget class (made by a factory,
// disposed by Widget::dispose, "Widget is disposed" afterwards). The test
// program defines api_calls::sampleDevice() as the display.
#pragma once

#include "kit/KIT.h"
#include "kit/events/MouseEvent.h"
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

inline kit::widgets::Display* sampleDisplay() {
    static Ref<kit::widgets::Display> d = kit::widgets::Display::getDefault();
    return d.get();
}

// The shell every live control is made in; it stays for the whole program.
inline kit::widgets::Shell* sampleShell() {
    static Ref<kit::widgets::Shell> s = kit::widgets::Shell::create(sampleDisplay(), kit::KIT::SHELL_TRIM);
    return s.get();
}

// A layout that places nothing.
class NoLayout : public kit::widgets::Layout {
public:
    kit::graphics::Point computeSize(kit::widgets::Composite*, int, int, bool) override { return {0, 0}; }
    void layout(kit::widgets::Composite*, bool) override {}
};

template <class T>
Sample widgetSample(Ref<T> (*made)()) {
    return {[made](Fixture&) -> Ref<Object> { return made(); },
            [](Object* o) { dynamic_cast<kit::widgets::Widget*>(o)->dispose(); }, kit::KIT::ERROR_WIDGET_DISPOSED};
}

namespace widgets_made {
using namespace kit::widgets;
using kit::KIT;
inline Ref<Composite> composite() { return Composite::create(sampleShell(), KIT::NONE); }
inline Ref<Canvas> canvas() { return Canvas::create(sampleShell(), KIT::NONE); }
inline Ref<Button> button() { return Button::create(sampleShell(), KIT::PUSH); }
inline Ref<Menu> popUp() { return Menu::create(sampleShell(), KIT::POP_UP); }
inline Ref<MenuItem> menuItem() { return MenuItem::create(popUp().get(), KIT::PUSH); }
inline Ref<Tree> tree() { return Tree::create(sampleShell(), KIT::MULTI); }
inline Ref<TreeItem> treeItem() { return TreeItem::create(tree().get(), KIT::NONE); }
inline Ref<TreeColumn> treeColumn() { return TreeColumn::create(tree().get(), KIT::NONE); }
inline Ref<Table> table() { return Table::create(sampleShell(), KIT::MULTI); }
inline Ref<TableItem> tableItem() { return TableItem::create(table().get(), KIT::NONE); }
inline Ref<TableColumn> tableColumn() { return TableColumn::create(table().get(), KIT::NONE); }
inline Ref<ToolBar> toolBar() { return ToolBar::create(sampleShell(), KIT::NONE); }
inline Ref<ToolItem> toolItem() { return ToolItem::create(toolBar().get(), KIT::PUSH); }
inline Ref<CoolBar> coolBar() { return CoolBar::create(sampleShell(), KIT::NONE); }
inline Ref<CoolItem> coolItem() { return CoolItem::create(coolBar().get(), KIT::NONE); }
inline Ref<ToolTip> toolTip() { return ToolTip::create(sampleShell(), KIT::NONE); }
inline Ref<Tray> tray() { return sampleDisplay()->getSystemTray(); }
inline Ref<TrayItem> trayItem() { return TrayItem::create(tray().get(), KIT::NONE); }
inline Ref<Caret> caret() { return Caret::create(canvas().get(), KIT::NONE); }
inline Ref<IME> ime() { return IME::create(canvas().get(), KIT::NONE); }
inline Ref<Shell> shell() { return Shell::create(sampleShell(), KIT::SHELL_TRIM); }
}  // namespace widgets_made

// A live widget of class T, made fresh for each argument: a call may change
// or dispose what it is given.
#define QL_LIVE_WIDGET(T, made)                                                     \
    template <>                                                                     \
    struct Live<T> {                                                                \
        static T* get(Fixture& f) { return kept(f, Ref<T>(widgets_made::made())); } \
    };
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
    static kit::widgets::Layout* get(Fixture& f) { return kept(f, kit::make<NoLayout>()); }
};
template <>
struct Live<kit::widgets::ImageList> {
    static kit::widgets::ImageList* get(Fixture& f) { return kept(f, kit::make<kit::widgets::ImageList>(0)); }
};
template <>
struct Live<kit::events::MouseEvent> {
    static kit::events::MouseEvent* get(Fixture& f) {
        auto event = kit::make<kit::events::Event>();
        event->widget = Ref<kit::widgets::Widget>(Live<kit::widgets::Button>::get(f));
        return kept(f, kit::make<kit::events::MouseEvent>(event.get()));
    }
};

}  // namespace api_calls
