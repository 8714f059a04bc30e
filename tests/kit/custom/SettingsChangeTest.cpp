// Every kind of widget on screen while the user changes the system's look:
// the message font (face and size), the scheme colours, the theme and the
// DPI, each announced as Windows announces it (WM_SETTINGCHANGE and the
// display's settings timer, WM_SYSCOLORCHANGE, WM_THEMECHANGED,
// WM_DPICHANGED). Settings, Paint and PaintItem listeners measure text, make
// text layouts and drawing contexts and read the display's fonts, colours,
// icons, cursors and sort images while the change goes on. Nothing they read
// may have been released, no failure may leave the loop, and afterwards
// every widget shows the new values. The settings are the Wine prefix's: the
// test takes the display's lock, and every change is undone at its end.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "../widgets/ControlTestSupport.h"
#include "../widgets/WidgetTestSupport.h"
#include "kit/custom/CLabel.h"
#include "kit/custom/SashForm.h"
#include "kit/custom/StyleRange.h"
#include "kit/custom/StyledText.h"
#include "kit/custom/TableTree.h"
#include "kit/custom/TableTreeItem.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Cursor.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/FontMetrics.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/TextLayout.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Button.h"
#include "kit/widgets/Canvas.h"
#include "kit/widgets/Caret.h"
#include "kit/widgets/CoolBar.h"
#include "kit/widgets/CoolItem.h"
#include "kit/widgets/Label.h"
#include "kit/widgets/Link.h"
#include "kit/widgets/List.h"
#include "kit/widgets/Menu.h"
#include "kit/widgets/MenuItem.h"
#include "kit/widgets/ProgressBar.h"
#include "kit/widgets/Sash.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableColumn.h"
#include "kit/widgets/TableItem.h"
#include "kit/widgets/Text.h"
#include "kit/widgets/ToolBar.h"
#include "kit/widgets/ToolItem.h"
#include "kit/widgets/ToolTip.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeColumn.h"
#include "kit/widgets/TreeItem.h"
#include "support/SystemSettings.h"

namespace kit::custom {
namespace {

using graphics::Font;
using graphics::GC;
using graphics::Image;
using internal::win32::OS;
using kit_test::announceSettings;
using widgets::Control;
using widgets::Event;
using widgets::Listener;
using widgets::Shell;
using widgets::test::pump;
using widgets::test::WidgetFixture;
using namespace kit::widgets;

// What the listeners found wrong while they worked: each entry names the
// listener and the resource.
struct Reads {
    std::vector<std::string> faults;
    // A null font is reported separately. Otherwise the font counts as released if it is disposed
    // or its handle no longer names a GDI font object.
    void font(const std::string& where, Font* font) {
        if (!font)
            faults.push_back(where + ": no font");
        else if (font->isDisposed() || GetObjectType(font->handle) != OBJ_FONT)
            faults.push_back(where + ": a released font");
    }
    // Icons are checked with GetIconInfo and other images by their GDI object type.
    void image(const std::string& where, Image* image) {
        if (!image) {
            faults.push_back(where + ": no image");
            return;
        }
        ICONINFO info{};
        const bool live = image->type == KIT::ICON ? GetIconInfo(static_cast<HICON>(image->handle), &info) != 0
                                                   : GetObjectType(image->handle) == OBJ_BITMAP;
        // GetIconInfo hands back copies of the mask and colour bitmaps that the caller must
        // delete. Without this, every read during painting would leak two GDI objects.
        if (info.hbmMask) DeleteObject(info.hbmMask);
        if (info.hbmColor) DeleteObject(info.hbmColor);
        if (image->isDisposed() || !live) faults.push_back(where + ": a released image");
    }
};

// Puts red in the low byte and blue in the third, as COLORREF expects. For example, colour(200, 0,
// 0) is 0x0000C8.
constexpr COLORREF colour(int red, int green, int blue) { return static_cast<COLORREF>(red | green << 8 | blue << 16); }

// Scheme colours the change sets, with values no default scheme has.
const std::vector<int> kSchemeIndices = {COLOR_WINDOW,    COLOR_WINDOWTEXT,    COLOR_BTNFACE,    COLOR_BTNTEXT,
                                         COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT, COLOR_BTNSHADOW,  COLOR_BTNHIGHLIGHT,
                                         COLOR_INFOBK,    COLOR_INFOTEXT,      COLOR_3DDKSHADOW, COLOR_3DLIGHT};
// Paired by position with kSchemeIndices, so both lists must keep the same length and order. The
// colour test also recognises a changed colour by its value alone.
const std::vector<COLORREF> kSchemeColours = {colour(250, 240, 200), colour(10, 20, 90),    colour(200, 230, 210),
                                              colour(90, 10, 20),    colour(30, 140, 60),   colour(250, 250, 10),
                                              colour(70, 80, 90),    colour(245, 235, 225), colour(255, 250, 205),
                                              colour(20, 60, 20),    colour(5, 5, 50),      colour(215, 215, 230)};

// SetUp builds the widgets, opens both shells and paints everything once. Every Paint listener has
// therefore run before any change is announced.
struct SettingsChangeTest : WidgetFixture {
    void SetUp() override {
        WidgetFixture::SetUp();
        savedMajor = OS::COMCTL32_MAJOR;  // known once the display is made
        // Old common controls draw the sort indicator as the display's
        // bitmap, which a settings change replaces.
        if (oldCommonControls) OS::COMCTL32_MAJOR = 5;
        build();
        shell->open();
        dialog->open();
        paintAll();
    }
    void TearDown() override {
        // The Settings listener is removed first, so the closing announcement and the disposal
        // below do not run it against widgets being torn down.
        display->removeListener(KIT::Settings, settings.get());
        if (dialog && !dialog->isDisposed()) dialog->dispose();
        WidgetFixture::TearDown();
        // Whatever the test changed is back: the display takes it up too.
        announceSettings(display.get(), {}, WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS);
        // COMCTL32_MAJOR is global, so without restoring it, a parameterised run would leave
        // version 5 in force for later tests.
        OS::COMCTL32_MAJOR = savedMajor;
    }

    template <typename T>
    Ref<T> add(Ref<T> control) {
        controls.push_back(control);
        return control;
    }

    // Besides the widgets, build installs the Paint, item and Settings listeners. The Settings
    // listener comes last, once everything it reads exists.
    void build() {
        picture = widgets::test::solidImage(display.get(), 16, 16, colour(200, 0, 0));
        dialog = Shell::create(shell.get(), KIT::DIALOG_TRIM);
        dialog->setBounds(420, 10, 200, 120);
        add(dialog);
        add(Button::create(dialog.get(), KIT::PUSH))->setText("Dialog");
        // The main shell is listed too, so its font and colours are checked like any control's.
        add(Ref<Shell>(shell));

        add(Button::create(shell.get(), KIT::PUSH))->setText("Push");
        add(Button::create(shell.get(), KIT::CHECK))->setText("Check");
        add(Button::create(shell.get(), KIT::RADIO))->setText("Radio");
        add(Button::create(shell.get(), KIT::TOGGLE))->setText("Toggle");
        add(Button::create(shell.get(), KIT::ARROW | KIT::UP));
        add(Button::create(shell.get(), KIT::PUSH))->setImage(picture.get());
        add(Label::create(shell.get(), KIT::NONE))->setText("Label");
        add(Label::create(shell.get(), KIT::SEPARATOR | KIT::HORIZONTAL));
        add(Label::create(shell.get(), KIT::NONE))->setImage(picture.get());
        add(Link::create(shell.get(), KIT::NONE))->setText("A <a>link</a>");
        single = add(Text::create(shell.get(), KIT::SINGLE | KIT::BORDER));
        single->setText("Single");
        add(Text::create(shell.get(), KIT::MULTI | KIT::WRAP | KIT::V_SCROLL))->setText("Multi\nline");
        list = add(List::create(shell.get(), KIT::SINGLE));
        list->setItems({"one", "two"});
        add(ProgressBar::create(shell.get(), KIT::HORIZONTAL));
        add(Sash::create(shell.get(), KIT::VERTICAL));

        table = add(Table::create(shell.get(), KIT::CHECK | KIT::FULL_SELECTION));
        table->setHeaderVisible(true);
        for (const char* name : {"Name", "Size"}) addColumn(TableColumn::create(table.get(), KIT::NONE), name);
        for (int i = 0; i < 3; i++) {
            auto item = TableItem::create(table.get(), KIT::NONE);
            item->setTexts({"row " + std::to_string(i), std::to_string(i)});
            item->setImage(picture);
        }
        // A sort column with a direction makes each header draw its sort indicator. With old
        // common controls, that indicator is the display's sort image.
        table->setSortColumn(table->getColumn(0).get());
        table->setSortDirection(KIT::UP);

        tree = add(Tree::create(shell.get(), KIT::CHECK));
        tree->setHeaderVisible(true);
        auto treeColumn = TreeColumn::create(tree.get(), KIT::NONE);
        treeColumn->setText("Tree");
        treeColumn->setWidth(80);
        for (int i = 0; i < 3; i++) {
            auto item = TreeItem::create(tree.get(), KIT::NONE);
            item->setText("node " + std::to_string(i));
            item->setImage(picture);
        }
        tree->setSortColumn(treeColumn.get());
        tree->setSortDirection(KIT::DOWN);

        auto tools = add(ToolBar::create(shell.get(), KIT::FLAT));
        auto push = ToolItem::create(tools.get(), KIT::PUSH);
        push->setImage(picture);
        push->setText("Tool");
        ToolItem::create(tools.get(), KIT::SEPARATOR);
        ToolItem::create(tools.get(), KIT::CHECK)->setText("Check");
        ToolItem::create(tools.get(), KIT::DROP_DOWN)->setText("Drop");

        auto cool = add(CoolBar::create(shell.get(), KIT::NONE));
        auto coolItem = CoolItem::create(cool.get(), KIT::NONE);
        auto inCool = add(Button::create(cool.get(), KIT::PUSH));
        inCool->setText("Cool");
        coolItem->setControl(inCool.get());

        canvas = add(Canvas::create(shell.get(), KIT::H_SCROLL | KIT::V_SCROLL));
        auto caret = Caret::create(canvas.get(), KIT::NONE);
        caret->setBounds(2, 2, 1, 12);
        canvas->setCaret(caret.get());

        framed = add(Composite::create(shell.get(), KIT::BORDER));
        // INHERIT_FORCE makes the label inside draw the composite's background, so a colour change
        // must reach it through the parent.
        framed->setBackgroundMode(KIT::INHERIT_FORCE);
        add(Label::create(framed.get(), KIT::NONE))->setText("Inherits");

        styled = add(StyledText::create(shell.get(), KIT::MULTI | KIT::BORDER));
        styled->setText("Styled text\nsecond line");
        auto bold = make<StyleRange>();
        bold->start = 0;
        bold->length = 6;
        bold->fontStyle = KIT::BOLD;
        styled->setStyleRange(bold);
        add(CLabel::create(shell.get(), KIT::NONE))->setText("CLabel");
        auto form = add(SashForm::create(shell.get(), KIT::HORIZONTAL));
        add(Label::create(form.get(), KIT::NONE))->setText("left");
        add(Label::create(form.get(), KIT::NONE))->setText("right");
        auto tableTree = add(TableTree::create(shell.get(), KIT::NONE));
        auto node = TableTreeItem::create(tableTree.get(), KIT::NONE);
        node->setText("table tree");
        TableTreeItem::createChild(node.get(), KIT::NONE)->setText("child");

        auto bar = Menu::create(shell.get(), KIT::BAR);
        shell->setMenuBar(bar.get());
        auto file = MenuItem::create(bar.get(), KIT::CASCADE);
        file->setText("&File");
        auto drop = Menu::create(bar.get());
        file->setMenu(drop.get());
        auto open = MenuItem::create(drop.get(), KIT::PUSH);
        open->setText("&Open");
        open->setImage(picture);
        auto popUp = Menu::create(shell.get(), KIT::POP_UP);
        MenuItem::create(popUp.get(), KIT::CHECK)->setText("Pop-up");
        canvas->setMenu(popUp.get());

        tip = ToolTip::create(shell.get(), KIT::NONE);
        tip->setMessage("A tip");
        canvas->setToolTipText("Canvas tip");

        // Every control gets a place and a Paint listener.
        int x = 0, y = 0;
        for (const Ref<Control>& control : controls) {
            // Shells get neither a listener nor a place. Controls whose parent is not the main
            // shell (the dialog's button, the cool bar's button, the sash form's labels and the
            // framed label) get the Paint listener but keep the place their parent gives them.
            if (dynamic_cast<Shell*>(control.get())) continue;
            control->addListener(KIT::Paint, painter.get());
            if (control->getParent() != shell.get()) continue;
            // Cells are 100 apart with four per row, and x wraps at 400. The fifth control lands
            // at (0, 45).
            control->setBounds(x, y, 95, 40);
            x += 100;
            if (x >= 400) {
                x = 0;
                y += 45;
            }
        }
        // The sash form already has its bounds from the loop above, so this lays out its two
        // labels.
        form->layout();
        shell->setBounds(10, 10, 420, y + 100);
        // Table and tree are owner-drawn through these listeners, so item painting also reads the
        // display's resources.
        for (Control* owner : {static_cast<Control*>(table.get()), static_cast<Control*>(tree.get())}) {
            owner->addListener(KIT::MeasureItem, itemPainter.get());
            owner->addListener(KIT::PaintItem, itemPainter.get());
        }
        display->addListener(KIT::Settings, settings.get());
    }
    void addColumn(Ref<TableColumn> column, const char* name) {
        column->setText(name);
        column->setWidth(60);
    }

    // What every listener does with the display's resources.
    void useResources(const std::string& who, GC* gc) {
        // Drawing and measuring first: what the display hands out on request
        // may differ from what a layout or a context takes by itself.
        auto image = Image::withSize(display.get(), 30, 20);
        auto own = GC::create(image.get());
        reads.font(who + " image context font", own->getFont().get());
        own->drawText("Wg", 0, 0);
        own->dispose();
        image->dispose();
        auto layout = graphics::TextLayout::create(display.get());
        layout->setText("Settings \u00E9\u4E2D");
        // A layout whose height is 0 or less means its font could not measure the text.
        if (layout->getBounds().height <= 0) reads.faults.push_back(who + ": an empty layout");
        layout->getLineMetrics(0);
        if (gc) {
            reads.font(who + " context font", gc->getFont().get());
            gc->textExtent("Wg");
            gc->getFontMetrics();
            gc->drawText("Wg", 1, 1);
            layout->draw(gc, 2, 2);
        }
        layout->dispose();
        reads.font(who + " system font", display->getSystemFont().get());
        // Asks for every colour id from the first constant to the last, inclusive.
        for (int id = KIT::COLOR_WIDGET_DARK_SHADOW; id <= KIT::COLOR_TITLE_INACTIVE_BACKGROUND_GRADIENT; id++)
            display->getSystemColor(id);
        for (int id : {KIT::ICON_ERROR, KIT::ICON_INFORMATION, KIT::ICON_QUESTION, KIT::ICON_WARNING})
            reads.image(who + " icon " + std::to_string(id), display->getSystemImage(id).get());
        for (int direction : {KIT::UP, KIT::DOWN})
            reads.image(who + " sort image", display->getSortImage(direction).get());
        if (auto cursor = display->getSystemCursor(21 /* the hand */); !cursor || cursor->isDisposed())
            reads.faults.push_back(who + ": a released cursor");
        if (gc) {
            // Drawing the icon and the sort image into the live context uses their handles, not
            // only checks them.
            gc->drawImage(display->getSystemImage(KIT::ICON_WARNING).get(), 0, 0);
            gc->drawImage(display->getSortImage(KIT::UP).get(), 0, 0);
        }
    }

    // RDW_UPDATENOW paints synchronously, including frames and all children, and the pump then
    // handles whatever that painting queued. A disposed dialog is skipped, since a listener may
    // have disposed it.
    void paintAll() {
        for (Shell* top : {shell.get(), dialog.get()})
            if (!top->isDisposed())
                RedrawWindow(top->getHandle(), nullptr, nullptr,
                             RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        pump(display.get());
    }
    std::vector<HWND> topWindows() const {
        std::vector<HWND> windows;
        for (Shell* top : {shell.get(), dialog.get()})
            if (!top->isDisposed()) windows.push_back(top->getHandle());
        return windows;
    }
    // Every window of the program's shells, native parts (headers, edit
    // fields of combos, tips) included.
    std::vector<HWND> allWindows() const {
        std::vector<HWND> windows = topWindows();
        // EnumChildWindows visits all descendants, not only direct children, so native headers and
        // tip windows are included.
        for (HWND top : topWindows())
            EnumChildWindows(
                top,
                [](HWND child, LPARAM list) -> BOOL {
                    reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&windows));
        return windows;
    }
    // Sends a message to every window, as Windows does for theme changes.
    void sendToAll(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        // The display's message window gets the message first. IsWindow guards each send because a
        // handler may destroy windows while the list is walked.
        SendMessageW(display->hwndMessage, message, wParam, lParam);
        for (HWND window : allWindows())
            if (IsWindow(window)) SendMessageW(window, message, wParam, lParam);
    }
    // No window draws with a released font, and no listener read a released
    // resource.
    void expectNothingReleasedInUse(const char* step) {
        for (HWND window : allWindows()) {
            // WM_GETFONT returns 0 for a window that uses the system font, and such windows are
            // skipped.
            auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0));
            if (font) {
                EXPECT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT)) << step << ": window " << window;
            }
        }
        // Comparing against an empty vector prints every fault in the failure message. Clearing
        // afterwards gives the next step a clean list.
        EXPECT_EQ(reads.faults, std::vector<std::string>{}) << step;
        reads.faults.clear();
    }
    // The colour on screen (COLORREF) of the bottom-left corner of a
    // control's client area, three pixels in.
    int shownAt(Control* control) {
        HWND hwnd = control->getHandle();
        RECT client{}, frame{};
        GetClientRect(hwnd, &client);
        GetWindowRect(hwnd, &frame);
        POINT spot{3, client.bottom - 3};
        ClientToScreen(hwnd, &spot);
        // The spot is converted to screen coordinates, then taken relative to the window's outer
        // rectangle. That rectangle is the frame the area is given in.
        const RECT area{spot.x - frame.left, spot.y - frame.top, spot.x - frame.left + 1, spot.y - frame.top + 1};
        const std::vector<uint32_t> pixels = widgets::test::windowPixels(hwnd, area);
        if (pixels.empty()) return -1;
        const uint32_t p = pixels[0];  // 0x00RRGGBB
        // Swaps the red and blue bytes. For example, 0x00C80000 (red 200) becomes the COLORREF
        // 0x0000C8, which compares directly with a kit colour's handle. The function returns -1
        // when no pixel was read.
        return static_cast<int>((p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF));
    }
    // Every control that shows the system font shows the display's current one.
    void expectSystemFontEverywhere(const char* step) {
        HFONT system = display->getSystemFont()->handle;
        for (const Ref<Control>& control : controls) {
            // Both the kit font and the native window's font must match. A native font of 0 means
            // the system font and is not compared.
            EXPECT_EQ(control->getFont()->handle, system) << step << ": " << control->toString();
            auto native = reinterpret_cast<HFONT>(SendMessageW(control->getHandle(), WM_GETFONT, 0, 0));
            if (native) {
                EXPECT_EQ(native, system) << step << ": the window of " << control->toString();
            }
        }
    }

    // The parameterised subclass sets this before SetUp, which reads it.
    bool oldCommonControls = false;
    int savedMajor = 4;
    Reads reads;
    Ref<Image> picture;
    Ref<Shell> dialog;
    Ref<Table> table;
    Ref<Text> single;
    Ref<List> list;
    Ref<Composite> framed;
    Ref<Tree> tree;
    Ref<Canvas> canvas;
    Ref<StyledText> styled;
    Ref<ToolTip> tip;
    std::vector<Ref<Control>> controls;
    using Handler = DgListener<std::function<void(Event*)>>;
    Ref<Handler> painter =
        make<Handler>([this](Event* e) { useResources("Paint of " + e->widget->toString(), e->gc.get()); });
    Ref<Handler> itemPainter = make<Handler>([this](Event* e) {
        // MeasureItem events may come without a context, and those skip the resource use.
        if (e->gc) useResources("item of " + e->widget->toString(), e->gc.get());
    });
    int settingsSeen = 0;
    // Lays out and paints inside the Settings notification. This is where a resource released too
    // early would be read.
    Ref<Handler> settings = make<Handler>([this](Event*) {
        settingsSeen++;
        useResources("Settings", nullptr);
        // What an application does on a settings change: lay out again, with
        // sizes measured in the new font.
        for (const Ref<Control>& control : controls)
            if (!control->isDisposed()) control->computeSize(KIT::DEFAULT, KIT::DEFAULT, true);
        paintAll();
    });
};

// The changes that replace the display's resources, with the current common
// controls and with old ones.
struct SettingsChangeResourcesTest : SettingsChangeTest, ::testing::WithParamInterface<bool> {
    void SetUp() override {
        // The parameter is read before the base SetUp, because build depends on which common
        // controls are in use.
        oldCommonControls = GetParam();
        SettingsChangeTest::SetUp();
    }
};

TEST_P(SettingsChangeResourcesTest, TheMessageFontChangesFaceAndSize) {
    const HFONT before = display->getSystemFont()->handle;
    kit_test::MessageFontChange change([](LOGFONTW& font) {
        // The face alternates between Courier New and Tahoma, so it always differs from the
        // current one. A negative height grows by 6 (-12 becomes -18), and any other height
        // becomes -20.
        kit_test::setFace(font, wcscmp(font.lfFaceName, L"Courier New") ? L"Courier New" : L"Tahoma");
        font.lfHeight = font.lfHeight < 0 ? font.lfHeight - 6 : -20;
    });
    ASSERT_TRUE(change.applied());
    ASSERT_TRUE(announceSettings(display.get(), topWindows(), WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS));
    paintAll();
    EXPECT_EQ(settingsSeen, 1);
    EXPECT_NE(display->getSystemFont()->handle, before);
    expectNothingReleasedInUse("after the font change");
    expectSystemFontEverywhere("after the font change");
    // A second change that keeps the font replaces nothing.
    const HFONT changed = display->getSystemFont()->handle;
    // Announcing with no parameter changes no metric, so the system font handle must stay the
    // same.
    ASSERT_TRUE(announceSettings(display.get(), topWindows(), WM_SETTINGCHANGE, 0));
    paintAll();
    EXPECT_EQ(display->getSystemFont()->handle, changed);
    expectNothingReleasedInUse("after a change of nothing");
}

TEST_P(SettingsChangeResourcesTest, TheSchemeColoursChange) {
    // Which scheme colour each control shows before, by index.
    std::vector<std::pair<int, int>> shown;  // background index, foreground index (-1: none)
    // Maps a colour value to the first scheme index that currently has it, or -1. A control
    // showing no scheme colour is not checked afterwards.
    const auto indexOf = [](int pixel) {
        for (int index : kSchemeIndices)
            if (static_cast<int>(GetSysColor(index)) == pixel) return index;
        return -1;
    };
    for (const Ref<Control>& control : controls)
        shown.emplace_back(indexOf(control->getBackground()->handle), indexOf(control->getForeground()->handle));
    {
        // The scope matters: the change is undone when it closes, and the announcements after the
        // block make the display take the old colours back.
        kit_test::SystemColourChange change(kSchemeIndices, kSchemeColours);
        ASSERT_TRUE(change.applied());
        announceSettings(display.get(), topWindows(), WM_SYSCOLORCHANGE);
        ASSERT_TRUE(announceSettings(display.get(), topWindows(), WM_SETTINGCHANGE, 0));
        paintAll();
        EXPECT_EQ(settingsSeen, 1);
        expectNothingReleasedInUse("after the colour change");
        const std::set<int> changed(kSchemeColours.begin(), kSchemeColours.end());
        for (size_t i = 0; i < controls.size(); i++) {
            Control* control = controls[i].get();
            // A colour the control took from the scheme is one of the new ones.
            if (shown[i].first != -1) {
                EXPECT_TRUE(changed.count(control->getBackground()->handle)) << "background of " << control->toString();
            }
            if (shown[i].second != -1) {
                EXPECT_TRUE(changed.count(control->getForeground()->handle)) << "foreground of " << control->toString();
            }
        }
        // The native list paints in the new colour, unless it leaves its
        // background to the owner-drawn rows (CLR_NONE).
        const auto listBackground = static_cast<COLORREF>(SendMessageW(table->getHandle(), LVM_GETBKCOLOR, 0, 0));
        if (listBackground != CLR_NONE) {
            EXPECT_EQ(listBackground, GetSysColor(COLOR_WINDOW));
        }
        // An empty spot of each shows the colour the control reports.
        for (Control* control : {static_cast<Control*>(shell.get()), static_cast<Control*>(framed.get()),
                                 static_cast<Control*>(list.get()), static_cast<Control*>(single.get())}) {
            EXPECT_EQ(shownAt(control), control->getBackground()->handle) << control->toString();
        }
        for (int direction : {KIT::UP, KIT::DOWN}) {
            Ref<graphics::ImageData> arrow = display->getSortImage(direction)->getImageData();
            // Entry 0 of each sort image's palette must be the new normal shadow colour, which
            // shows the image was rebuilt after the change.
            EXPECT_TRUE(arrow->palette->getRGB(0) ==
                        display->getSystemColor(KIT::COLOR_WIDGET_NORMAL_SHADOW)->getRGB());
        }
    }
    announceSettings(display.get(), topWindows(), WM_SYSCOLORCHANGE);
    announceSettings(display.get(), topWindows(), WM_SETTINGCHANGE, 0);
    paintAll();
    expectNothingReleasedInUse("after the colours came back");
}

TEST_F(SettingsChangeTest, TheThemeChanges) {
    // Both themes are fetched first, so the display holds theme handles that the change must
    // replace while widgets still use them.
    display->getButtonTheme();
    display->getScrollBarTheme();
    sendToAll(WM_THEMECHANGED);
    ASSERT_TRUE(announceSettings(display.get(), topWindows(), WM_SETTINGCHANGE, 0));
    paintAll();
    EXPECT_EQ(settingsSeen, 1);
    expectNothingReleasedInUse("after the theme change");
    expectSystemFontEverywhere("after the theme change");
}

TEST_F(SettingsChangeTest, TheDpiChanges) {
    for (int dpi : {144, 96}) {
        for (HWND top : topWindows()) {
            RECT suggested{};
            GetWindowRect(top, &suggested);
            // Only the width is scaled by dpi / 96, so a 420-wide shell is suggested 630 at 144.
            // The second pass, at 96, restores the original width.
            suggested.right = suggested.left + (suggested.right - suggested.left) * dpi / 96;
            SendMessageW(top, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        }
        ASSERT_TRUE(announceSettings(display.get(), topWindows(), WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS));
        paintAll();
        expectNothingReleasedInUse("after a DPI change");
        expectSystemFontEverywhere("after a DPI change");
    }
    // One Settings event per announcement, one for each of the two DPI values.
    EXPECT_EQ(settingsSeen, 2);
}

// Everything at once, with the listeners disposing what they painted: a
// change that ends a widget mid-way ends nothing else.
TEST_F(SettingsChangeTest, ListenersThatDisposeWidgetsDuringTheChange) {
    // The disposing listener replaces the usual one for this test.
    display->removeListener(KIT::Settings, settings.get());
    auto disposing = Listener::dgListener([this](Event*) {
        useResources("disposing Settings", nullptr);
        if (!styled->isDisposed()) styled->dispose();
        if (!table->isDisposed()) table->dispose();
        if (!dialog->isDisposed()) dialog->dispose();
        paintAll();
    });
    display->addListener(KIT::Settings, disposing.get());
    // The widgets the listener disposes are dropped from controls beforehand, so the font checks
    // walk only survivors.
    std::erase_if(controls, [&](const Ref<Control>& c) {
        return c.get() == styled.get() || c.get() == table.get() || c->getShell() == dialog.get();
    });
    {
        kit_test::MessageFontChange font([](LOGFONTW& f) { f.lfHeight = f.lfHeight < 0 ? f.lfHeight - 3 : -16; });
        kit_test::SystemColourChange colours(kSchemeIndices, kSchemeColours);
        ASSERT_TRUE(font.applied());
        // The announcements go to the main shell alone, because the dialog will not outlive the
        // first notification.
        announceSettings(display.get(), {shell->getHandle()}, WM_SYSCOLORCHANGE);
        sendToAll(WM_THEMECHANGED);
        ASSERT_TRUE(announceSettings(display.get(), {shell->getHandle()}, WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS));
        paintAll();
        EXPECT_TRUE(table->isDisposed());
        EXPECT_TRUE(dialog->isDisposed());
        expectNothingReleasedInUse("after the change that disposed widgets");
        expectSystemFontEverywhere("after the change that disposed widgets");
    }
    display->removeListener(KIT::Settings, disposing.get());
}

// The test names show which common controls ran: "Current" for the present ones and "SortBitmaps"
// for version 5.
INSTANTIATE_TEST_SUITE_P(CommonControls, SettingsChangeResourcesTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "SortBitmaps" : "Current";
                         });

}  // namespace
}  // namespace kit::custom
