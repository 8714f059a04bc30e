#include "ql/Quillory/MainWindow.h"

#include <windows.h>

#include <filesystem>
#include <memory>
#include <string_view>

#include "kit/KIT.h"
#include "kit/custom/CLabel.h"
#include "kit/custom/SashForm.h"
#include "kit/layout/FillLayout.h"
#include "kit/layout/GridData.h"
#include "kit/layout/GridLayout.h"
#include "kit/kithelper/Runnable.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Listener.h"
#include "kit/widgets/Shell.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeItem.h"
#include "ql/extends/TreeViewerSoftsContentProvider.h"
#include "kitx/ui/action/MenuManager.h"
#include "kitx/ui/action/StatusLine.h"
#include "kitx/ui/action/StatusLineManager.h"
#include "kitx/ui/viewers/TreeViewer.h"
#include "ql/Actions.h"
#include "ql/ProductsAction.h"
#include "ql/config/Config.h"
#include "ql/config/ImageManager.h"
#include "ql/subwindow/Browser.h"
#include "ql/utils.h"
#include "ql/Quillory/PagePane.h"
#include "ql/Quillory/WaitKeys.h"
#include "vexa/sys/win32/ie/WebBrowser.h"

namespace ql::Quillory {

using config::Config;
using kit::KIT;
using kit::kithelper::make;
using kit::layout::GridData;
using kit::widgets::Button;
using kit::widgets::Composite;
using kit::widgets::Event;
using kit::widgets::Listener;

namespace {

// The start page's paragraph on the categories, between these markers: it
// tells of categories on the left, which a catalog that could not be read
// does not give.
constexpr std::string_view kCategoriesFrom = "<!--categories-->";
constexpr std::string_view kCategoriesTo = "<!--/categories-->";
constexpr std::string_view kNoCategories =
    "<p>The catalog could not be read, so there are no categories on the left. The status line below says "
    "why.</p>";

// The start page, its paragraph on the categories replaced when there are none.
std::string startPageFor(std::string page, bool noCategories) {
    const size_t from = page.find(kCategoriesFrom);
    const size_t to = from == std::string::npos ? from : page.find(kCategoriesTo, from);
    if (!noCategories || to == std::string::npos) return page;
    return page.replace(from, to + kCategoriesTo.size() - from, kNoCategories);
}

// An image of the registry (which owns it), as the widgets take images.
Ref<kit::graphics::Image> stored(const std::string& fileName) {
    return Ref<kit::graphics::Image>(config::ImageManager::ImageManager::getInstance().getImage(fileName));
}

// A push button of the button row with its image, text, layout data and handler.
Ref<Button> makeButton(MainWindow* owner, Composite* row, const std::string& image, const std::string& text,
                       Ref<GridData> data, void (MainWindow::*handler)(Event*)) {
    auto button = Button::create(row, KIT::PUSH);
    button->setImage(stored(image).get());
    button->setText(text);
    button->setLayoutData(data);
    kit::kithelper::WeakRef<MainWindow> window(owner);
    button->addListener(KIT::Selection, Listener::dgListener([window, handler](Event* e) {
                                            if (auto w = window.lock()) (w.get()->*handler)(e);
                                        }).get());
    return button;
}

// Whether a window of another program is in front: asked before the window
// shows, which then takes the front and the keyboard from it.
bool anotherProgramInFront() {
    HWND front = GetForegroundWindow();
    DWORD process = 0;
    return front && front != GetDesktopWindow() && GetWindowThreadProcessId(front, &process) &&
           process != GetCurrentProcessId();
}

// The keyboard's focus set once more where the window put it as it opened,
// once the event loop runs and while the window is in front, when it took
// the keyboard from another program's window. Under Wine a window that takes
// the focus as it opens tells the X display so with the time of a message
// its thread had not taken yet; the display refuses that change when another
// program's window took the X keyboard focus since, and goes on sending that
// window the user's keys while this one is in front (a click in this one
// changes no focus, so it does not mend that). Set again now, the change
// carries the time of the message being handled. (The focus leaves the
// control for that moment: not done on other starts.)
void takeKeyboardAgain(HWND shell) {
    HWND focus = GetFocus();
    if (!shell || GetForegroundWindow() != shell || !focus || (focus != shell && !IsChild(shell, focus))) return;
    SetFocus(nullptr);
    SetFocus(focus);
}

// Says in the status line that no program took the address, and why.
void notOpened(const std::string& url, const std::string& why) { utils::error("not opened: " + url + "; " + why); }

// How often, and how long, Wine's browser launcher is looked at once it has
// an address: it ends within moments, whether it started a browser or not.
constexpr int kLauncherPollMs = 100;
constexpr int kLauncherPolls = 100;

// Follows the launcher on the window's event loop until it ends, telling
// when it could start no program for the address.
void followLauncher(std::shared_ptr<const vexa::sys::win32::ie::WebBrowser::Handover> handover, std::string url,
                    int poll) {
    const auto failed = handover->launcherFailed();
    if (failed.value_or(false))
        notOpened(url, "the system's browser launcher could not find a suitable app to open it");
    if (failed || poll >= kLauncherPolls) return;
    const auto display = kit::widgets::Display::getCurrent();
    if (!display || display->isDisposed()) return;
    display->timerExec(kLauncherPollMs,
                       kit::kithelper::Runnable::fromDelegate([handover = std::move(handover), url, poll]() mutable {
                           followLauncher(std::move(handover), std::move(url), poll + 1);
                       }));
}

// Hands an address to the user's own browser (Buy, Home, the site and
// product links). What the program can learn of a failure is said in the
// status line: the system's refusal at once, Wine's launcher's once it
// ends. A program the system started that fails after it has taken the
// address (the launcher's choice under Wine, say) is not seen.
void openInUsersBrowser(const std::string& url) {
    using vexa::sys::win32::ie::WebBrowser;
    auto handover = std::make_shared<const WebBrowser::Handover>(WebBrowser::handOver(url));
    if (!handover->refused().empty()) return notOpened(url, handover->refused());
    followLauncher(std::move(handover), url, 0);
}

Ref<GridData> indented() {
    auto data = make<GridData>();
    data->horizontalIndent = 5;
    return data;
}

}  // namespace

MainWindow::MainWindow() : ApplicationWindow(nullptr) {
    try {
        config = make<Config>(&openInUsersBrowser);
        // Written now rather than first at exit, so that a first run that
        // crashes loses nothing and the configuration's age can be read.
        if (!std::filesystem::exists(std::filesystem::u8path(Config::getConfigPath()))) config->save();
        installHooks();
        db = make<DB>();
        // The tree's first level needs every program when a top category
        // holds programs itself: that pass runs while the window is built.
        db->readProgramsAhead();
    } catch (...) {
        removeHooks();
        throw;
    }
    addMenuBar();
    addStatusLine();
}

MainWindow::~MainWindow() {
    removeHooks();
    try {
        if (config) config->save();
    } catch (...) {
        // Nothing can be reported this late; the previous file is intact.
    }
}

void MainWindow::installHooks() {
    // The hook is removed when the window goes (removeHooks), so `this` is
    // never called after.
    utils::setStatusLine([this](const std::string& text) { setStatus(text); });
    WaitKeys::route();
}

void MainWindow::removeHooks() {
    utils::setStatusLine(nullptr);
    WaitKeys::unroute();
}

bool MainWindow::close() {
    if (pagePane)
        pagePane->close();
    else
        subwindow::Browser::close();
    if (db) db->close();
    return ApplicationWindow::close();
}

void MainWindow::openBlocking() {
    setBlockOnOpen(true);
    open();
    // The tree and the viewer are gone with the shell: nothing may read them.
    if (catalogTree) catalogTree->selection = {};
    if (auto display = kit::widgets::Display::getCurrent()) display->dispose();
}

void MainWindow::configureShell(kit::widgets::Shell* shell) {
    ApplicationWindow::configureShell(shell);
    shell->setText(config->getTitle() + "    by " + config->getSiteUrl());
    std::vector<Ref<kit::graphics::Image>> images;
    for (const char* name : {"soft32.ico", "soft32.png"})
        if (auto image = stored(name)) images.push_back(image);  // a picture that cannot be read is left out
    if (!images.empty()) shell->setImages(&images);
    shell->setSize(WIDTH, HEIGHT);
}

Ref<kit::widgets::Control> MainWindow::createContents(Composite* parent) {
    auto outer = Composite::create(parent, KIT::BORDER);
    outer->setLayout(make<kit::layout::FillLayout>());
    sashForm = kit::custom::SashForm::create(outer.get(), KIT::HORIZONTAL);
    treeViewer = kitx::ui::viewers::TreeViewer::create(
        sashForm.get(), KIT::VIRTUAL | KIT::FULL_SELECTION | KIT::BORDER | KIT::V_SCROLL);
    rightPane = Composite::create(sashForm.get(), KIT::NONE);
    rightPane->setLayout(make<kit::layout::GridLayout>(1, false));
    sashForm->setWeights({2, 5});  // the tree takes two sevenths of the width

    browserPane = Composite::create(rightPane.get(), KIT::NONE);
    browserPane->setLayoutData(make<GridData>(GridData::FILL_BOTH));
    browserPane->setLayout(make<kit::layout::FillLayout>());
    pagePane = make<PagePane>(browserPane.get());
    // The browser's process takes seconds to start and to give its first
    // document: the window shows its tree and status line first, and the
    // pane fills once the event loop runs.
    parent->getDisplay()->asyncExec(kit::kithelper::Runnable::fromDelegate(
        [window = kit::kithelper::WeakRef<MainWindow>(this), fromAnother = anotherProgramInFront()] {
            auto w = window.lock();
            if (!w) return;
            auto* shell = w->getShell();
            if (fromAnother && shell && !shell->isDisposed()) takeKeyboardAgain(shell->topHandle());
            w->startBrowser();
        }));

    buttonRow = Composite::create(rightPane.get(), KIT::NONE);
    buttonRow->setLayoutData(make<GridData>(GridData::FILL_HORIZONTAL));
    buttonRow->setLayout(make<kit::layout::GridLayout>(3, false));
    homeButton = makeButton(this, buttonRow.get(), "home13.png", " &Home ", indented(), &MainWindow::onHome);
    downloadButton = makeButton(this, buttonRow.get(), "download13.gif", " &Download Now ",
                                make<GridData>(GridData::HORIZONTAL_ALIGN_END), &MainWindow::onDownload);
    downloadButton->setVisible(false);
    buyButton = makeButton(this, buttonRow.get(), "buy13.gif", " &Buy Now! ", indented(), &MainWindow::onBuy);
    buyButton->setVisible(false);

    kit::widgets::Tree* tree = treeViewer->getTree();
    catalogTree = make<subwindow::TreeViewerSofts::TreeContext>();
    catalogTree->viewer = treeViewer.get();
    catalogTree->host = this;
    catalogTree->config = config;
    catalogTree->selection = {treeViewer.get(), [tree]() -> Ref<Object> {
                                  if (tree->isDisposed()) return nullptr;
                                  auto selection = tree->getSelection();
                                  return selection.empty() ? nullptr : Ref<Object>(selection.front());
                              }};
    subwindow::TreeViewerSofts::createTreeViewerSofts(catalogTree);
    return outer;
}

void MainWindow::startBrowser() {
    if (!pagePane) return;
    // A catalog that could not be read leaves the tree without a row.
    kit::widgets::Tree* tree = treeViewer && !treeViewer->getTree()->isDisposed() ? treeViewer->getTree() : nullptr;
    const bool noCategories = tree && tree->getItemCount() == 0 && db && !db->lastTold().empty();
    pagePane->start(startPageFor(config->getInfoPage(), noCategories));
    // A configuration file that was not taken was told on the console before
    // the window had a status line; the line says it now, unless it says
    // what is wrong with the catalog.
    if (!config->problem().empty() && !getStatusText().starts_with("error: "))
        utils::setStatusText("error: " + config->problem());
}

Ref<kitx::ui::action::MenuManager> MainWindow::createMenuManager() {
    using kitx::ui::action::MenuManager;
    auto bar = make<MenuManager>();
    auto file = make<MenuManager>(std::string("&File"));
    auto products = make<MenuManager>(std::string("&Products"));
    auto help = make<MenuManager>(std::string("&Help"));
    bar->add(Ref<kitx::ui::action::IContributionItem>(file));
    bar->add(Ref<kitx::ui::action::IContributionItem>(products));
    bar->add(Ref<kitx::ui::action::IContributionItem>(help));
    // The menus own the actions; each holds the window weakly.
    file->add(Ref<kitx::ui::action::IAction>(make<Actions::ExitAction>(this)));
    products->add(Ref<kitx::ui::action::IAction>(make<ProductsAction::LumistoAction>(config)));
    products->add(Ref<kitx::ui::action::IAction>(make<ProductsAction::TessivoAction>(config)));
    help->add(Ref<kitx::ui::action::IAction>(make<Actions::HomeAction>(config)));
    help->add(Ref<kitx::ui::action::IAction>(make<Actions::AboutAction>(this, config)));
    return bar;
}

Ref<kitx::ui::action::StatusLineManager> MainWindow::createStatusLineManager() {
    return make<kitx::ui::action::StatusLineManager>();
}

std::string MainWindow::getStatusText() {
    auto* manager = getStatusLineManager();
    auto line = manager ? manager->getControl() : nullptr;
    if (!line || line->isDisposed() || !line->getMessageLabel()) return {};
    // The label holds every '&' of the text doubled, so that it shows as
    // itself and marks no mnemonic: each pair is one '&' of the text set.
    const std::string shown = line->getMessageLabel()->getText();
    std::string text;
    text.reserve(shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        text.push_back(shown[i]);
        if (shown[i] == '&' && i + 1 < shown.size() && shown[i + 1] == '&') ++i;
    }
    return text;
}

namespace {
// The selected program's record; null when no program is selected or its
// record cannot be read.
RecordPtr selectedRecord(const subwindow::TreeViewerSofts::TreeContext* tree) {
    auto node = tree ? utils::getSelectedProgram(tree->selection) : nullptr;
    return node ? subwindow::TreeViewerSofts::checkSoftMap(*node) : nullptr;
}
}  // namespace

// The buttons' state is that of the last page built, which may be an earlier
// program's while a newer selection waits: each press checks the address of
// the program selected now, as the page builder does.
void MainWindow::onDownload(Event*) {
    auto record = selectedRecord(catalogTree.get());
    using subwindow::TreeViewerSofts::buttonAddress;
    const std::string address = record ? buttonAddress(subwindow::TreeViewerSofts::getDownloadUrl(*record)) : "";
    if (!address.empty() && pagePane) pagePane->showAddress(address);
}

void MainWindow::onBuy(Event*) {
    auto record = selectedRecord(catalogTree.get());
    using subwindow::TreeViewerSofts::buttonAddress;
    const std::string address = record ? buttonAddress(subwindow::TreeViewerSofts::getBuyUrl(*record)) : "";
    if (!address.empty()) config->openInDefaultBrowser(address);
}

void MainWindow::onHome(Event*) { config->openSite("mainwindow&button"); }

void MainWindow::setDownloadEnabled(bool enabled) {
    if (downloadButton && !downloadButton->isDisposed()) downloadButton->setEnabled(enabled);
}

void MainWindow::setBuyEnabled(bool enabled) {
    if (buyButton && !buyButton->isDisposed()) buyButton->setEnabled(enabled);
}

void MainWindow::setProgramButtonsVisible(bool visible) {
    for (auto* button : {downloadButton.get(), buyButton.get()})
        if (button && !button->isDisposed()) button->setVisible(visible);
}

bool MainWindow::visitHomeUrl(const std::string& url) { return pagePane && pagePane->visitFirst(url); }

void MainWindow::newSelection(bool program) {
    if (pagePane) pagePane->newSelection(program);
}

void MainWindow::showPage(const std::string& html) {
    if (pagePane) pagePane->showPage(html);
}

}  // namespace ql::Quillory
