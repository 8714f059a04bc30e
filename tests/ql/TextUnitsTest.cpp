// Names and pages in several scripts, and with a character beyond one UTF-16
// unit, through the catalog: stored in SQLite, read back as the tree's
// categories and programs, their labels, and the program's page
// (support/TextUnits.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Fixture.h"
#include "ql/subwindow/TreeViewerSofts.h"
#include "support/TextUnits.h"

using kit::kithelper::make;
using kit::kithelper::Ref;
using ql::extends::GuiNode;
using namespace qltest;

namespace {

// A page host with no window: the enabling calls are ignored and a home visit always reports
// success, enough for getHtml to run.
struct NoHost : ql::subwindow::TreeViewerSofts::IPageHost {
    void setDownloadEnabled(bool) override {}
    void setBuyEnabled(bool) override {}
    bool visitHomeUrl(const std::string&) override { return true; }
};

// Makes an SQL string literal by doubling each single quote, so O'Neil becomes 'O''Neil'; other
// bytes, UTF-8 included, pass through unchanged.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Each script's word names a top category, its one sub-category and its one
// program, and fills the program's keyword and description.
TEST(CatalogTextUnits, NamesAndPagesComeBackWholeInEveryScript) {
    freshAppData("text-units");
    const auto& scripts = text_units::scripts();
    // The same two tables as the small catalog, filled below with one top category, one
    // sub-category and one program per script.
    std::string sql =
        "CREATE TABLE Quillory_categories (keyword TEXT, sequence TEXT, belongto TEXT);"
        "CREATE TABLE Quillory_softs (name TEXT, keyword TEXT, homeUrl TEXT, buyUrl TEXT, downloadUrl TEXT,"
        " screenUrl TEXT, home TEXT, review TEXT, howto TEXT, faq TEXT, license TEXT, affiliate TEXT, vendorID TEXT,"
        " productID TEXT, vendorRank, attribute TEXT, earn TEXT, ad TEXT, belongto TEXT, created TEXT,"
        " modified TEXT, download TEXT, buy TEXT, pr TEXT, linkme TEXT, total TEXT);";
    struct Names {
        std::string top, sub, program;
    };
    std::vector<Names> names;
    for (size_t i = 0; i < scripts.size(); ++i) {
        const std::string& w = scripts[i].word;
        const Names n{w + " Top", w + " \xC2\xB7 Sub", w + " Pad"};
        // Two-digit sequence codes, so i = 0 gives "01" and i = 9 gives "10", and the sub-category
        // appends "1" ("011"); the codes' text order then follows the scripts' order, as the check
        // of the top level expects.
        const std::string code = (i < 9 ? "0" : "") + std::to_string(i + 1);
        sql += "INSERT INTO Quillory_categories VALUES (" + quoted(n.top) + ", '" + code + "', " + quoted(n.top) +
               "), (" + quoted(n.sub) + ", '" + code + "1', " + quoted(n.top + " | " + n.sub) + ");";
        // The description uses the page builder's marks: "### word" must come out as an h4
        // heading, and ";;; is about ///." as "<name> is about <word>.", as the checks on the page
        // require.
        sql += "INSERT INTO Quillory_softs (name, keyword, home, attribute, belongto, total) VALUES (" +
               quoted(n.program) + ", " + quoted(w) + ", " + quoted("### " + w + "\n\n;;; is about ///.") +
               ", 'publish', " + quoted(n.top + " | " + n.sub + " | " + n.program) + ", '5');";
        names.push_back(n);
    }
    writeCatalogSql(sql);
    // Opened only after the catalog file is written, so it reads this test's catalog.
    ql::DB db;
    auto config = make<ql::config::Config>();
    NoHost host;
    // An unnamed root reads the top categories from the open catalog.
    auto root = make<GuiNode>("", nullptr);
    std::vector<std::string> tops;
    for (const Names& n : names) tops.push_back(n.top);
    EXPECT_EQ(qltest::names(*root), tops);
    for (size_t i = 0; i < names.size(); ++i) {
        const Names& n = names[i];
        const char* script = scripts[i].name;
        auto top = root->findChild(n.top);
        ASSERT_TRUE(top) << script;
        EXPECT_EQ(qltest::names(*top), std::vector<std::string>{n.sub}) << script;
        auto sub = top->findChild(n.sub);
        ASSERT_TRUE(sub) << script;
        EXPECT_EQ(qltest::names(*sub), std::vector<std::string>{n.program}) << script;
        auto program = sub->findChild(n.program);
        ASSERT_TRUE(program) << script;
        // The tree's label of a node is its text.
        EXPECT_EQ(top->toString(), n.top) << script;
        EXPECT_EQ(program->toString(), n.program) << script;
        // Builds the program's page as the viewer pane would show it.
        const std::string page = ql::subwindow::TreeViewerSofts::getHtml(*program, *config, &host);
        EXPECT_TRUE(has(page, "<title>" + n.program + "</title>")) << script;
        EXPECT_TRUE(has(page, "<h4>" + scripts[i].word + "</h4>")) << script;
        EXPECT_TRUE(has(page, n.program + " is about " + scripts[i].word + ".")) << script;
        // Replacement-character bytes in the page would mean a conversion lost a character.
        EXPECT_FALSE(has(page, "\xEF\xBF\xBD")) << script << ": a character was replaced";
    }
    // Emptied so the programs of this test do not stay in the shared map for later tests.
    ql::subwindow::TreeViewerSofts::softMap().clear();
}

}  // namespace
