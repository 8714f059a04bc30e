// The program page and the program's addresses.
//
// A program's page is built from the page template (a hidden text), the
// program's record from the catalog and the link rules below. For programs
// sold through the reseller "regnow", the home, order and download addresses
// are the reseller's, built from the record's vendor and product identifiers
// and the catalog's affiliate identifier.
#pragma once

#include <cstdint>
#include <string>

#include "kit/kithelper/Object.h"
#include "kit/widgets/Event.h"
#include "ql/DB.h"
#include "ql/config/Config.h"
#include "ql/utils.h"

namespace ql::extends {
class GuiNode;
}
namespace kitx::ui::viewers {
class TreeViewer;
}

namespace ql::subwindow::TreeViewerSofts {

using kit::kithelper::Ref;

// What the page builder needs of the main window: the two buttons and the
// browser pane. Handed to each build; without one the page is built all the
// same.
class IPageHost {
public:
    virtual ~IPageHost() = default;
    virtual void setDownloadEnabled(bool enabled) = 0;
    virtual void setBuyEnabled(bool enabled) = 0;
    // The address the pane shows for about a second before the page being
    // built replaces it. Returns at once: the visit runs on the window's
    // clock, never inside the build. False when the page is no longer wanted.
    virtual bool visitHomeUrl(const std::string& url) = 0;
};

// A record's column, empty when absent.
std::string getField(const Record& record, const std::string& column);
// The fields the page uses, each read up to a limit (catalog fields may be of
// any length): the name and keyword up to 256 bytes, the description up to
// one byte more than the converter takes, so a longer one is still refused.
std::string getName(const Record& record);
std::string getKeyword(const Record& record);
std::string getDescription(const Record& record);  // Markdown
// Addresses and reseller identifiers longer than an address the browser
// opens (2083 bytes) are logged and give the empty text, as does a reseller
// address that grows past that.
std::string getScreenUrl(const Record& record);

// Affiliate exactly "regnow" and non-empty vendor and product identifiers.
bool isResellerRecord(const Record& record);
std::string getHomeUrl(const Record& record);
std::string getBuyUrl(const Record& record);
// A reseller download address of neither known form is logged and gives the
// empty text: the program is offered without a download, and goes on.
std::string getDownloadUrl(const Record& record);
// The address a button opens: a web address (another is logged) of more
// than 10 characters, else the empty text; bytes that are not UTF-8 are
// made U+FFFD, as in the page's link. Checked when a page enables the
// button and again when the button is pressed.
std::string buttonAddress(const std::string& url);
std::string regnowOrderUrl(const std::string& productId);
std::string regnowVisitorUrl(const std::string& vendorId);
std::string regnowTrialUrl(const std::string& downloadUrl, const std::string& productId);

// The record cache: program path to record, never cleared. (Keyed by path:
// one program name can stand in two categories.)
RecordCache& softMap();
// The cached record of a program node, else the catalog's (then cached);
// null when it cannot be read (the failure is logged).
RecordPtr checkSoftMap(extends::GuiNode& node);

// The status line's text for a selected node: its path, and for a node
// whose children the catalog could not give (it shows neither page nor
// rows), or any node of a catalog that is read no more, what the user was
// told about the catalog, which the selection would otherwise have replaced
// (the tree selects its first row itself as it takes the focus). A node
// whose programs are still being read gets kReadingPrograms instead.
std::string selectionStatus(const extends::GuiNode& node);
inline constexpr const char* kReadingPrograms = "reading the catalog's programs";

// Site address + keyword with blanks made "-" + "/".
std::string getReadMoreUrl(const Record& record);
// Markdown to HTML, then every "/// -" removed, then every "///-", then in
// what is left "///" made the keyword and ";;;" the name, then only the
// allowed formatting HTML kept (only web, mail and relative addresses
// linked: see HtmlSanitizer) and level-3
// headings made level 4. A description the bounded conversion refuses is
// shown escaped, as plain text (its first 64 KB), and the reason logged. At
// most 256 KB of filled description reach the page.
std::string formatDescription(const std::string& markdown, const std::string& name, const std::string& keyword);
// Text escaped into one paragraph, its line breaks kept.
std::string plainTextHtml(const std::string& text);
// The page of a program node. A program whose record cannot be read (logged)
// gets the page of empty fields, with both buttons disabled, so nothing of
// the previous program stays. The empty text when the host no longer wants
// the page (it answered the home address's visit with false). The
// configuration gives the tracking query; the host (non-owning, may be
// null) must outlive the call.
std::string getHtml(extends::GuiNode& node, config::Config& config, IPageHost* host);

// ---- The catalog tree (the window's side; Windows only) ----

// What the tree's handlers need of the main window besides the page host:
// the Download and Buy buttons, shown for a program and hidden for a
// category, and the status line's text.
class ITreeHost : public IPageHost {
public:
    virtual void setProgramButtonsVisible(bool visible) = 0;
    virtual std::string getStatusText() = 0;
    // The selection changed: what the pane was still to show for an earlier
    // one is dropped. A program's page follows (showPage); a category keeps
    // the page shown before.
    virtual void newSelection(bool program) = 0;
    // The built page of the program selected now, shown after the visit its
    // build asked for, if any.
    virtual void showPage(const std::string& html) = 0;
};

// What the tree's handlers act on. Made by the main window when it builds
// the tree, and owned by it; the tree's listeners hold it weakly. The viewer
// and the host are not owned: the window owns the viewer (through its shell)
// and is the host, so both outlive every handler that reads them here.
struct TreeContext : kit::kithelper::Object {
    kitx::ui::viewers::TreeViewer* viewer = nullptr;
    ITreeHost* host = nullptr;  // null without a window: pages are built all the same
    Ref<config::Config> config;  // without one no page is built
    utils::SelectionSource selection;

    // The row whose selection was last answered: the mouse-down, the
    // selection event and the double click of one change all name it, and a
    // click on the row already selected changes nothing, so each change of
    // row is answered once.
    kit::kithelper::WeakRef<kit::kithelper::Object> answered;
    bool answeredOnce = false;  // false until the first answer (a null row is a row too)
    // The status line's text the selection last put there: a row whose
    // children arrive later says so anew only while the line still shows it.
    std::string statusShown;
    // The row the user last opened while its children were unknown (the
    // catalog locked, or its programs still being read ahead): the control
    // shuts a row with no rows, so it is opened again once they are known,
    // unless the user has opened another row since.
    kit::kithelper::WeakRef<kit::kithelper::Object> openedWaiting;
    // The keys pressed in the tree while it waits for rows being read ahead
    // (the first level, or the children of openedWaiting), held back until
    // they are there (a HeldKeys, on the window's side).
    Ref<kit::kithelper::Object> heldKeys;
};

// Gives the viewer its providers and the root, fills the first level and
// listens to the tree. A failure is logged; the window opens all the same.
void createTreeViewerSofts(const Ref<TreeContext>& tree);
// Double click: toggleExpanded; mouse down and selection: showSelection.
void handleTreeEvent(TreeContext& tree, kit::widgets::Event* event);
// Opens or closes the selected item; opening closes its open siblings.
void toggleExpanded(TreeContext& tree);
// Once per change of the selected row: shows the selected node's path, shows
// the Download and Buy buttons for a program (hides them for a category),
// tells the host of the new selection and hands it a program's page. Nothing
// here waits: the host shows the page (and the visit before it) on the
// window's clock.
void showSelection(TreeContext& tree);

// Text made safe to put into HTML, inside elements and quoted attributes;
// byte sequences that are not UTF-8 become U+FFFD.
std::string htmlEscape(const std::string& text);

}  // namespace ql::subwindow::TreeViewerSofts
