#include <gtest/gtest.h>

#include "Fixture.h"
#include "ql/convert/Convert.h"
#include "ql/extends/TreeViewerSoftsContentProvider.h"
#include "ql/subwindow/TreeViewerSofts.h"
#include "ql/texts/HiddenTexts.h"

using namespace ql::subwindow::TreeViewerSofts;
using kit::kithelper::make;
using kit::kithelper::Ref;
using ql::config::Config;
using ql::extends::GuiNode;
using namespace qltest;

namespace {

struct FakeHost : IPageHost {
    void setDownloadEnabled(bool e) override { download = e; }
    void setBuyEnabled(bool e) override { buy = e; }
    bool visitHomeUrl(const std::string& u) override {
        visited.push_back(u);
        return !newerSelection;
    }
    int download = -1, buy = -1;
    bool newerSelection = false;  // a newer selection ends the visit
    std::vector<std::string> visited;
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

class Page : public testing::Test {
protected:
    static void SetUpTestSuite() {
        freshAppData("page");
        writeSampleCatalog();
        db = new ql::DB();
        config() = make<Config>();
    }
    static void TearDownTestSuite() {
        delete db;
        config() = nullptr;
    }
    void SetUp() override { softMap().clear(); }

    static Ref<Config>& config() {
        static Ref<Config> c;
        return c;
    }
    // The page of the node, built with the suite's configuration and this test's host.
    std::string getHtml(GuiNode& node) { return ql::subwindow::TreeViewerSofts::getHtml(node, *config(), &host); }

    // A program node in a category of its own, so the record comes from `cache`.
    Ref<GuiNode> program(const std::string& name, ql::Record record) {
        auto parent = make<GuiNode>("Test Category", nullptr);
        auto node = make<GuiNode>(name, parent.get());
        parent->appendChild(node);
        parents.push_back(parent);
        record.set(ql::Column::Name, name);
        softMap()[node->getPath()] = std::make_shared<ql::Record>(std::move(record));
        return node;
    }

    static ql::DB* db;
    FakeHost host;
    std::vector<Ref<GuiNode>> parents;
};
ql::DB* Page::db = nullptr;

TEST_F(Page, TemplateHoldsEveryPlaceholder) {
    std::string t = ql::texts::pageTemplate();
    for (const char* word : {"download-url", "download-content", "buy-now-url", "buy-now-content", "keyword-content",
                             "name-content", "screen-url", "info-url", "read-more-url", "body-content"})
        EXPECT_TRUE(has(t, word)) << word;
}

TEST_F(Page, FullRecord) {
    auto node = program("Neat Quill Pro", {{ql::Column::Keyword, "text editor"},
                                           {ql::Column::Home, "### Intro\n\n;;; is a ///."},
                                           {ql::Column::DownloadUrl, "http://files.example.net/neat.exe"},
                                           {ql::Column::BuyUrl, "https://shop.example.com/neat"},
                                           {ql::Column::ScreenUrl, "http://img.example.org/neat.png"},
                                           {ql::Column::HomeUrl, "http://www.neat.example.com/"}});
    std::string page = getHtml(*node);
    auto config = Page::config();
    EXPECT_TRUE(has(page, "<a href=\"http://files.example.net/neat.exe\">Download</a>"));
    EXPECT_TRUE(has(page, "<a href=\"https://shop.example.com/neat\" target=\"_blank\">Buy Now!</a>"));
    EXPECT_TRUE(has(page, "<title>Neat Quill Pro</title>"));
    EXPECT_TRUE(has(page, "text editor"));
    EXPECT_TRUE(has(page, "src=\"http://img.example.org/neat.png\""));
    EXPECT_TRUE(has(page, "<h4>Intro</h4>"));
    EXPECT_TRUE(has(page, "Neat Quill Pro is a text editor."));
    EXPECT_TRUE(has(page, "<p align=\"left\"><a href=\"http://files.example.net/neat.exe\"><img src=\""));
    EXPECT_TRUE(has(page,
                    "alt=\"download Neat Quill Pro\" hspace=\"5\"></a><a href=\"https://shop.example.com/neat\" "
                    "target=\"_blank\"><img src=\""));
    EXPECT_TRUE(has(page, "/images/buynow.gif\" alt=\"buy Neat Quill Pro\" hspace=\"8\"></a></p>"));
    const std::string readMore = config->getSiteUrl() + "text-editor/" + config->getTrackingQuery("browser");
    EXPECT_TRUE(has(page, htmlEscape(readMore))) << readMore;
    EXPECT_TRUE(has(page, htmlEscape(config->getTrackingText())));
    for (const char* word : {"download-url", "download-content", "buy-now-url", "buy-now-content", "keyword-content",
                             "name-content", "screen-url", "info-url", "read-more-url", "body-content"})
        EXPECT_FALSE(has(page, word)) << word;
    EXPECT_EQ(host.download, 1);
    EXPECT_EQ(host.buy, 1);
    EXPECT_EQ(host.visited, std::vector<std::string>{"http://www.neat.example.com/"});
}

TEST_F(Page, NoLinksAndShortAddresses) {
    auto bare = program("Bare", {{ql::Column::Keyword, "k"}, {ql::Column::Home, "text"}});
    std::string page = getHtml(*bare);
    EXPECT_FALSE(has(page, "<p align=\"left\">"));
    EXPECT_TRUE(has(page, "download-url"));  // stays when there is no address
    EXPECT_TRUE(has(page, "buy-now-url"));
    EXPECT_TRUE(has(page, "screen-url"));
    EXPECT_FALSE(has(page, "download-content"));
    EXPECT_FALSE(has(page, "buy-now-content"));
    EXPECT_EQ(host.download, 0);
    EXPECT_EQ(host.buy, 0);
    EXPECT_TRUE(host.visited.empty());

    auto shortOnes = program("Short", {{ql::Column::DownloadUrl, "http://a.bc"}, {ql::Column::BuyUrl, "http://a.b"}});
    page = getHtml(*shortOnes);
    EXPECT_EQ(host.download, 1);  // 11 characters
    EXPECT_EQ(host.buy, 0);  // 10 characters: linked but the button stays off
    EXPECT_TRUE(has(page, "<a href=\"http://a.b\" target=\"_blank\">Buy Now!</a>"));
}

TEST_F(Page, DescriptionMarkers) {
    std::string html = formatDescription("/// -one ///-two /// and ;;; ;;;\n\n### H\n", "N", "K");
    EXPECT_TRUE(has(html, "one two K and N N")) << html;
    EXPECT_TRUE(has(html, "<h4>H</h4>"));
    EXPECT_FALSE(has(html, "<h3>"));
}

// Every "/// -" goes first, then every "///-" of what is left; only then do
// the remaining "///" become the keyword. Runs of slashes show the order.
TEST_F(Page, DescriptionMarkersAreFilledStepByStep) {
    struct Case {
        const char* text;
        const char* filled;
    };
    testing::internal::CaptureStdout();  // the plain-text cases are logged
    for (const Case& c : std::vector<Case>{{"a ////- b", "a / b"},
                                           {"a /////- b", "a // b"},
                                           {"a ////// b", "a KK b"},
                                           {"a ///// - b", "a // b"},
                                           {"a /// ///- b", "a K  b"},
                                           {"a //// -x b", "a /x b"},
                                           {"a ///;;;/// b", "a KNK b"},
                                           {"a ;;;;;; b", "a NN b"},
                                           {"a ;;;; b", "a N; b"}}) {
        EXPECT_TRUE(has(formatDescription(c.text, "N", "K"), std::string("<p>") + c.filled + "</p>"))
            << c.text << " -> " << formatDescription(c.text, "N", "K");
        // The same order where the description is shown as plain text.
        const std::string refused = std::string(60000, '>') + " " + c.text;
        EXPECT_TRUE(has(formatDescription(refused, "N", "K"), std::string(" ") + c.filled + "</p>")) << c.text;
    }
    testing::internal::GetCapturedStdout();
    // The values put in are not searched for markers again, so their
    // escaping stays whole.
    EXPECT_TRUE(has(formatDescription("a ///;; b", "N", "x<"), "<p>a x&lt;;; b</p>"));
    EXPECT_TRUE(has(formatDescription("a ;;; b", "///", "K"), "<p>a /// b</p>"));
}

// Values are escaped where they enter the page and never searched again.
TEST_F(Page, ValuesAreEscapedAndFilledOnce) {
    auto node =
        program("<b>Evil</b> & name-content", {{ql::Column::Keyword, "body-content \"q\""},
                                               {ql::Column::Home, "Uses ;;; and ///."},
                                               {ql::Column::DownloadUrl, "http://x.example.com/?a=1&b=\"2\""},
                                               {ql::Column::ScreenUrl, "http://img.example.com/x' onerror='y"}});
    std::string page = getHtml(*node);
    EXPECT_FALSE(has(page, "<b>Evil</b>"));
    EXPECT_TRUE(has(page, "<title>&lt;b&gt;Evil&lt;/b&gt; &amp; name-content</title>"));
    EXPECT_TRUE(has(page, "Uses &lt;b&gt;Evil&lt;/b&gt; &amp; name-content and body-content &quot;q&quot;."));
    EXPECT_TRUE(has(page, "href=\"http://x.example.com/?a=1&amp;b=&quot;2&quot;\""));
    EXPECT_TRUE(has(page, "src=\"http://img.example.com/x&#39; onerror=&#39;y\""));
    EXPECT_TRUE(has(page, "name-content"));  // the name's own text, not replaced again
}

// A catalog text that is not UTF-8 enters the page as U+FFFD: a decoder
// that took an attribute's closing quote into a stray lead byte's sequence
// would read the page's own markup after it as that attribute's value.
TEST_F(Page, BytesThatAreNotUtf8EnterThePageReplaced) {
    auto node =
        program("N\xC3", {{ql::Column::Keyword, "k\xE2\x82"}, {ql::Column::DownloadUrl, "http://x.example.com/\xF0"}});
    const std::string page = getHtml(*node);
    EXPECT_TRUE(has(page, "alt=\"download N\xEF\xBF\xBD\"")) << page;
    EXPECT_TRUE(has(page, "href=\"http://x.example.com/\xEF\xBF\xBD\"")) << page;
    EXPECT_TRUE(has(page, "k\xEF\xBF\xBD")) << page;
    EXPECT_FALSE(has(page, "\xC3\"")) << page;
}

TEST_F(Page, HomeAddressMustBeWeb) {
    StatusCapture status;
    testing::internal::CaptureStdout();
    auto node = program("Local", {{ql::Column::HomeUrl, "file:///C:/boot.ini"}});
    EXPECT_FALSE(getHtml(*node).empty());
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(host.visited.empty());
    ASSERT_EQ(status.lines.size(), 1u);
    EXPECT_EQ(status.lines[0], "error: not a web address, not opened: file:///C:/boot.ini");
}

TEST_F(Page, OnlyWebAddressesAreLinked) {
    StatusCapture status;
    testing::internal::CaptureStdout();
    auto node = program("Scripted",
                        {{ql::Column::DownloadUrl, "javascript:alert(1)"}, {ql::Column::BuyUrl, "file:///C:/x.exe"}});
    std::string page = getHtml(*node);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(has(page, "javascript:"));
    EXPECT_FALSE(has(page, "file:"));
    EXPECT_FALSE(has(page, "<p align=\"left\">"));
    EXPECT_EQ(host.download, 0);
    EXPECT_EQ(host.buy, 0);
    EXPECT_EQ(status.lines, (std::vector<std::string>{"error: not a web address, not opened: javascript:alert(1)",
                                                      "error: not a web address, not opened: file:///C:/x.exe"}));
}

TEST_F(Page, RecordsComeFromTheCatalogOnce) {
    auto root = make<GuiNode>("", nullptr);
    auto players = root->findChild("Audio & Music")->findChild("Players");
    auto kate = players->findChild("Kate's Jukebox");
    ASSERT_TRUE(kate);
    std::string page = getHtml(*kate);
    EXPECT_TRUE(has(page, "<title>Kate&#39;s Jukebox</title>"));
    ASSERT_EQ(softMap().count(kate->getPath()), 1u);
    auto first = softMap()[kate->getPath()];
    EXPECT_EQ(checkSoftMap(*kate).get(), first.get());  // served from the cache
}

// A program the catalog no longer holds (another program deleted it after
// the tree listed it) is said to be gone, on the page and in the status
// line, with both buttons off: no page of empty fields, nothing of the
// previous program.
TEST_F(Page, AProgramNoLongerInTheCatalogIsSaidToBeGone) {
    auto full = program("Neat Quill Pro", {{ql::Column::Keyword, "text editor"},
                                           {ql::Column::Home, "Edits text."},
                                           {ql::Column::DownloadUrl, "http://files.example.net/neat.exe"},
                                           {ql::Column::BuyUrl, "https://shop.example.com/neat"}});
    ASSERT_TRUE(has(getHtml(*full), "Neat Quill Pro"));
    ASSERT_EQ(host.download, 1);
    ASSERT_EQ(host.buy, 1);

    auto root = make<GuiNode>("", nullptr);
    auto ghost = make<GuiNode>("Ghost <b>", root->findChild("Audio & Music")->findChild("Players").get());
    StatusCapture status;
    testing::internal::CaptureStdout();
    const std::string page = getHtml(*ghost);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(status.lines, std::vector<std::string>{"error: Ghost <b> is no longer in the catalog"});
    EXPECT_TRUE(has(page, "<p>Ghost &lt;b&gt; is no longer in the catalog.</p>")) << page;
    EXPECT_TRUE(has(page, "<title>Ghost &lt;b&gt;</title>")) << page;
    for (const char* left : {"Neat Quill Pro", "Edits text.", "Read more", "<img", "<a "})
        EXPECT_FALSE(has(page, left)) << left << " in " << page;
    EXPECT_EQ(host.download, 0);
    EXPECT_EQ(host.buy, 0);
    EXPECT_TRUE(host.visited.empty());
    EXPECT_EQ(softMap().count(ghost->getPath()), 0u) << "a missing record is not cached";
}

TEST_F(Page, SampleCatalogPagesBuild) {
    // Every published program of the sample catalog gets a complete page,
    // the one with a broken reseller address too.
    auto root = make<GuiNode>("", nullptr);
    int pages = 0;
    testing::internal::CaptureStdout();
    for (const auto& top : root->getChildren())
        for (const auto& cat : top->getChildren())
            for (const auto& leaf : cat->getChildCount() ? cat->getChildren() : std::vector<Ref<GuiNode>>{cat}) {
                if (leaf->getChildCount()) continue;
                std::string page = getHtml(*leaf);
                ASSERT_FALSE(page.empty()) << leaf->getPath();
                EXPECT_FALSE(has(page, "body-content")) << leaf->getPath();
                ++pages;
            }
    testing::internal::GetCapturedStdout();
    EXPECT_GT(pages, 200);
}

TEST_F(Page, ScreenshotAddressMustBeWeb) {
    StatusCapture status;
    testing::internal::CaptureStdout();
    auto node = program("Shot", {{ql::Column::ScreenUrl, "javascript:alert(1)"}});
    std::string page = getHtml(*node);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(has(page, "javascript:"));
    EXPECT_TRUE(has(page, "src=\"screen-url\""));  // as for a program without a screenshot
    EXPECT_EQ(status.lines, std::vector<std::string>{"error: not a web address, not opened: javascript:alert(1)"});
}

// A description the converter refuses still gives a page: its text, escaped.
TEST_F(Page, RefusedDescriptionIsShownAsPlainText) {
    testing::internal::CaptureStdout();
    auto node = program("Deep", {{ql::Column::Home, std::string(60000, '>') + " <b>;;;</b>\nline two"}});
    std::string page = getHtml(*node);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(has(page, "<p>&gt;&gt;&gt;&gt;")) << page.substr(0, 200);
    EXPECT_TRUE(has(page, " &lt;b&gt;Deep&lt;/b&gt;<br>\nline two</p>"));
    EXPECT_FALSE(has(page, "body-content"));
    EXPECT_TRUE(has(out, "info: the description of Deep is shown as plain text: it is nested deeper than 32 levels"))
        << out;
}

// Catalog fields may be of any length; a page shows at most what a person
// reads, and nothing in it is worked over whole.
TEST_F(Page, OversizedFieldsAreBounded) {
    testing::internal::CaptureStdout();
    const std::string far = "http://far.example.com/" + std::string(3000, 'a');  // longer than the browser opens
    auto marked = program(std::string(1000, 'N'), {{ql::Column::Keyword, std::string(1000, 'K')},
                                                   {ql::Column::Home, std::string(300000, ';')},
                                                   {ql::Column::DownloadUrl, far},
                                                   {ql::Column::BuyUrl, far},
                                                   {ql::Column::ScreenUrl, far},
                                                   {ql::Column::HomeUrl, far}});
    const std::string page = getHtml(*marked);
    auto huge = program("Huge", {{ql::Column::Home, std::string(5'000'000, 'x')}});
    const std::string hugePage = getHtml(*huge);
    testing::internal::GetCapturedStdout();

    // 100,000 name markers in a description too large to convert, each of a
    // 1,000-byte name: a 100 MB page before.
    EXPECT_LT(page.size(), 1'000'000u);
    EXPECT_TRUE(has(page, "<title>" + std::string(256, 'N') + "</title>"));
    EXPECT_TRUE(has(page, std::string(256, 'N') + std::string(256, 'N')));  // markers filled, shortened names
    EXPECT_FALSE(has(page, "far.example.com"));
    EXPECT_EQ(host.download, 0);
    EXPECT_EQ(host.buy, 0);
    EXPECT_TRUE(host.visited.empty());

    // The first 64 KB of the text.
    EXPECT_LT(hugePage.size(), 100'000u);
    EXPECT_TRUE(has(hugePage, "<p>" + std::string(ql::convert::Convert::kMaxBytes, 'x') + "</p>"));
}

// The keyword and name go into the description before its addresses are
// checked: a link to "///" or ";;;" is checked as any other.
TEST_F(Page, AddressesAreCheckedAfterTheMarkersAreFilled) {
    struct Case {
        std::string description, name, keyword;
    };
    for (const Case& c : std::vector<Case>{{"[more](///)", "N", "javascript:alert(1)"},
                                           {"![shot](///)", "N", "JavaScript:alert(1)"},
                                           {"[more](;;;)", "vbscript:msgbox", "k"},
                                           {"[more](///)", "N", "file:///C:/boot.ini"},
                                           {"<a href=\"///\">raw</a>", "N", "data:text/html,x"}}) {
        const std::string html = formatDescription(c.description, c.name, c.keyword);
        for (const char* scheme : {"javascript:", "JavaScript:", "vbscript:", "file:", "data:"})
            EXPECT_FALSE(has(html, scheme)) << c.description << " -> " << html;
    }
    EXPECT_TRUE(has(formatDescription("[more](///)", "N", "http://k.example.com/"),
                    "<a href=\"http://k.example.com/\">more</a>"));
    EXPECT_TRUE(has(formatDescription("[more](///)", "N", "text editor"), "<a href=\"text editor\">more</a>"));
}

// Raw HTML in a description keeps its formatting and loses what could run.
TEST_F(Page, ActiveContentInADescriptionIsDropped) {
    auto node = program("Active", {{ql::Column::Home,
                                    "Intro <script>alert(1)</script>\n\n"
                                    "<iframe src=\"http://e.example/\"></iframe>\n\n"
                                    "<p onclick=\"steal()\" style=\"x:expression(y)\">Kept <b>bold</b></p>\n\n"
                                    "### Features\n"}});
    const std::string page = getHtml(*node);
    for (const char* gone : {"alert(1)", "<iframe", "steal()", "expression("}) EXPECT_FALSE(has(page, gone)) << gone;
    EXPECT_TRUE(has(page, "<p>Kept <b>bold</b></p>")) << page;
    EXPECT_TRUE(has(page, "<h4>Features</h4>"));
}

// A reseller download address of no known form is reported; the program's
// page is built without a download (no link, the button off) and with its
// reseller order and visitor addresses.
TEST_F(Page, UnknownTrialFormGivesThePageWithoutADownload) {
    auto node = program("Odd Trial", {{ql::Column::Affiliate, "regnow"},
                                      {ql::Column::VendorId, "1"},
                                      {ql::Column::ProductId, "2"},
                                      {ql::Column::Home, "Browses ;;;."},
                                      {ql::Column::DownloadUrl, "http://d.example.net/regnow/odd.exe"},
                                      {ql::Column::HomeUrl, "http://www.odd.example.com/"}});
    StatusCapture status;
    testing::internal::CaptureStdout();
    const std::string page = getHtml(*node);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string reported =
        "error: http://d.example.net/regnow/odd.exe regnowTrialUrl encounter wrong downloadUrl";
    EXPECT_EQ(out, reported + "\n");
    EXPECT_EQ(status.lines, std::vector<std::string>{reported});
    EXPECT_TRUE(has(page, "Browses Odd Trial.")) << page;
    EXPECT_FALSE(has(page, "odd.exe"));
    EXPECT_FALSE(has(page, "download.gif"));
    EXPECT_FALSE(has(page, ">Download</a>"));
    EXPECT_TRUE(has(page, "<p align=\"left\"><a href=\"" + htmlEscape(regnowOrderUrl("2")) + "\" target=\"_blank\">"));
    EXPECT_EQ(host.download, 0);
    EXPECT_EQ(host.buy, 1);
    EXPECT_EQ(host.visited, std::vector<std::string>{regnowVisitorUrl("1")});
}

// A newer selection that ends the home address's visit leaves the page
// unwanted: nothing of it is returned to be shown.
TEST_F(Page, AVisitEndedByANewerSelectionGivesNoPage) {
    auto node =
        program("Visited", {{ql::Column::Home, "Text."}, {ql::Column::HomeUrl, "http://www.visited.example.com/"}});
    host.newerSelection = true;
    EXPECT_EQ(getHtml(*node), "");
    EXPECT_EQ(host.visited, std::vector<std::string>{"http://www.visited.example.com/"});
}
