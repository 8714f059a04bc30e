#include <gtest/gtest.h>

#include "Fixture.h"
#include "ql/extends/TreeViewerSoftsContentProvider.h"

using ql::DB;
using ql::extends::GuiNode;
using kit::kithelper::make;
using kit::kithelper::Ref;
using namespace qltest;

namespace {

std::vector<std::string> names(GuiNode& node) {
    std::vector<std::string> out;
    for (const auto& c : node.getChildren()) out.push_back(c->getName());
    return out;
}

Ref<GuiNode> child(GuiNode& node, const std::string& name) {
    auto c = node.findChild(name);
    EXPECT_TRUE(c) << name;
    return c;
}

}  // namespace

class Catalog : public testing::Test {
protected:
    static void SetUpTestSuite() {
        freshAppData("db-sample");
        writeSampleCatalog();
        db = new DB();
    }
    static void TearDownTestSuite() {
        delete db;
        db = nullptr;
    }
    static DB* db;
};
DB* Catalog::db = nullptr;

TEST_F(Catalog, TopCategoriesInSequenceOrder) {
    EXPECT_EQ(DB::instance(), db);
    auto root = make<GuiNode>("", nullptr);
    auto top = names(*root);
    ASSERT_EQ(top.size(), 12u);
    EXPECT_EQ(top.front(), "Audio & Music");
    EXPECT_EQ(top[1], "Business");
    EXPECT_EQ(top.back(), "Font Collections");
    auto audio = child(*root, "Audio & Music");
    EXPECT_EQ(names(*audio), (std::vector<std::string>{"Players", "Recorders", "Sound Editors", "Format Converters"}));
    EXPECT_EQ(audio->getPath(), "Audio & Music");
    EXPECT_EQ(root->getPath(), "");
}

TEST_F(Catalog, ProgramsByTotalAndOnlyPublished) {
    auto root = make<GuiNode>("", nullptr);
    auto players = child(*child(*root, "Audio & Music"), "Players");
    auto list = names(*players);
    auto pos = [&](const std::string& n) { return std::find(list.begin(), list.end(), n) - list.begin(); };
    ASSERT_LT(pos("Kate's Jukebox"), static_cast<long>(list.size()));
    EXPECT_LT(pos("Kate's Jukebox"), pos("Bright Wave Player"));     // 15000
    EXPECT_LT(pos("Bright Wave Player"), pos("Quiet Tune Player"));  // 1200 before 900
    EXPECT_LT(pos("Quiet Tune Player"), pos("Rapid Beat Player"));   // 900 before 85
    EXPECT_EQ(pos("Hidden Draft Player"), static_cast<long>(list.size()));  // not published
    auto program = child(*players, "Kate's Jukebox");
    EXPECT_EQ(program->getPath(), "Audio & Music | Players | Kate's Jukebox");
    EXPECT_EQ(program->getChildCount(), 0);
    EXPECT_EQ(program->getChildCount(), 0);  // asks again, still nothing
}

TEST_F(Catalog, TopCategoryWithoutSubcategoriesListsItsPrograms) {
    auto root = make<GuiNode>("", nullptr);
    auto fonts = child(*root, "Font Collections");
    EXPECT_EQ(db->isCategory(*fonts), 1);
    EXPECT_GT(fonts->getChildCount(), 0);
    EXPECT_EQ(fonts->getChildren()[0]->getChildCount(), 0);
    EXPECT_GT(db->isCategory(*child(*root, "Games")), 1);
}

TEST_F(Catalog, RecordsWithQuotesAndWildcards) {
    auto root = make<GuiNode>("", nullptr);
    ql::RecordCache cache;
    auto kate = child(*child(*child(*root, "Audio & Music"), "Players"), "Kate's Jukebox");
    auto record = db->getSoft(*kate, cache);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->size(), 26u);
    EXPECT_EQ(record->at("name"), "Kate's Jukebox");
    EXPECT_EQ(record->at("total"), "15000");
    EXPECT_EQ(cache.count("Kate's Jukebox"), 1u);

    // Unescaped, the pattern of this name would match the row before it.
    auto clean = child(*child(*child(*root, "Utilities"), "Disk Tools"), "100% Clean_Up");
    record = db->getSoft(*clean, cache);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->at("name"), "100% Clean_Up");

    auto ghost = make<GuiNode>("No Such Program", child(*root, "Games").get());
    EXPECT_FALSE(db->getSoft(*ghost, cache));
    EXPECT_EQ(cache.size(), 2u);
}

namespace {
struct RecordingViewer : ql::extends::ILazyTreeViewer {
    void replace(const Ref<kit::kithelper::Object>& p, int i, const Ref<kit::kithelper::Object>& c) override {
        calls.push_back(p->toString() + "#" + std::to_string(i) + "=" + c->toString());
    }
    void setChildCount(const Ref<kit::kithelper::Object>& e, int n) override {
        calls.push_back(e->toString() + ":" + std::to_string(n));
    }
    std::vector<std::string> calls;
};
}  // namespace

// A row's child is read, and so are its own children, so that its expander is right.
TEST_F(Catalog, ProviderLoadsOneLevelAhead) {
    RecordingViewer viewer;
    ql::extends::TreeViewerSoftsContentProvider provider(&viewer);
    auto root = make<GuiNode>("", nullptr);
    provider.inputChanged(&viewer, nullptr, root);
    provider.updateElement(root, 0);
    provider.updateElement(root, 11);
    auto fonts = root->getChildren()[11];
    provider.updateElement(fonts, 0);
    ASSERT_EQ(viewer.calls.size(), 6u);
    EXPECT_EQ(viewer.calls[0], "#0=Audio & Music");
    EXPECT_EQ(viewer.calls[1], "Audio & Music:4");
    EXPECT_EQ(viewer.calls[2], "#11=Font Collections");
    EXPECT_EQ(viewer.calls[3].rfind("Font Collections:", 0), 0u);
    EXPECT_NE(viewer.calls[3], "Font Collections:0");
    EXPECT_EQ(viewer.calls[5].substr(viewer.calls[5].size() - 2), ":0");  // a program: no expander
    ql::extends::TreeViewerSoftsContentProvider::root() = nullptr;
}

TEST(EmptyCatalog, QueriesFailWithTheDatabaseText) {
    freshAppData("db-empty");
    testing::internal::CaptureStdout();
    {
        DB db;  // SQLite makes an empty file
        auto root = make<GuiNode>("", nullptr);
        EXPECT_EQ(root->getChildCount(), 0);
        auto node = make<GuiNode>("Games", root.get());
        EXPECT_EQ(db.isCategory(*node), 0);
        ql::RecordCache cache;
        EXPECT_FALSE(db.getSoft(*node, cache));
        db.close();
        db.close();  // harmless
    }
    EXPECT_EQ(DB::instance(), nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("info: getCategories catch no such table: Quillory_categories\n"), std::string::npos) << out;
    EXPECT_NE(out.find("info: isCategory catch no such table: Quillory_categories \r\nsql: SELECT count(*)"),
              std::string::npos) << out;
    EXPECT_NE(out.find("info: getSoft catch no such table: Quillory_softs"), std::string::npos) << out;
}

TEST(EmptyCatalog, OpeningFailureRaisesAndLeavesNoInstance) {
    auto dir = freshAppData("db-unopenable");
    // The catalog's name is taken by a folder: SQLite cannot open it.
    std::filesystem::create_directories(std::filesystem::u8path(ql::config::Config::getDataFolder() + "Quillory"));
    EXPECT_ANY_THROW(DB());
    EXPECT_EQ(DB::instance(), nullptr);
}
