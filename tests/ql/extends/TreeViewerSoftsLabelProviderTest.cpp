// Rows of the catalog tree: the node's name, the category's icon by its exact
// name, the executable icon for programs, all shared from the image manager.
#include <gtest/gtest.h>

#include "../../kit/widgets/WidgetTestSupport.h"
#include "kit/graphics/Image.h"
#include "ql/Fixture.h"
#include "ql/config/ImageManager.h"
#include "ql/extends/TreeViewerSoftsContentProvider.h"
#include "ql/extends/TreeViewerSoftsLabelProvider.h"

namespace {

using kit::kithelper::make;
using kit::kithelper::Ref;
using kit::widgets::test::WidgetFixture;
using ql::config::ImageManager::ImageManager;
using ql::extends::GuiNode;
using ql::extends::TreeViewerSoftsLabelProvider;

// root has an empty name and no parent; category() hangs one named node under it that holds a
// single program child.
struct LabelProviderTest : WidgetFixture {
    Ref<GuiNode> root = make<GuiNode>("", nullptr);
    // A category with one program in it.
    Ref<GuiNode> category(const std::string& name) {
        auto node = make<GuiNode>(name, root.get());
        node->appendChild(make<GuiNode>("Some Player 2.0", node.get()));
        root->appendChild(node);
        return node;
    }
};

TEST_F(LabelProviderTest, CategoriesGetTheirIconByExactNameAndProgramsTheExecutable) {
    auto& images = ImageManager::getInstance();
    auto provider = make<TreeViewerSoftsLabelProvider>();
    const struct {
        const char* name;
        const char* icon;
    } cases[] = {
        {"audio software", "audio-x-generic.png"}, {"Audio Software", "folder16.gif"},
        {"video software", "video-x-generic.png"}, {"Video Software", "folder16.gif"},
        {"pc games", "applications-games.png"},    {"Utilities", "folder16.gif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each expected image exists: two nulls would compare equal.
        ASSERT_NE(images.getImage(c.icon), nullptr);
        ASSERT_NE(images.getImage(c.icon), images.getImage("application-x-executable.png"));
        auto node = category(c.name);
        // The row text is the node's name as given, with no change of case.
        EXPECT_EQ(provider->getText(node.get()), c.name);
        EXPECT_EQ(provider->getImage(node.get()).get(), images.getImage(c.icon));
        // at(0) throws if the category was built without its program, rather than reading past the
        // end.
        auto program = node->getChildren().at(0);
        EXPECT_EQ(provider->getText(program.get()), "Some Player 2.0");
        EXPECT_EQ(provider->getImage(program.get()).get(), images.getImage("application-x-executable.png"));
    }
    // A program named like a category is still a program.
    auto program = make<GuiNode>("audio software", root.get());
    // A node with no children gets the executable image even when its name is a category's, so
    // what decides the look is having children, not the name.
    EXPECT_EQ(provider->getImage(program.get()).get(), images.getImage("application-x-executable.png"));
    // An object that is not a GuiNode gets no image.
    EXPECT_EQ(provider->getImage(make<kit::kithelper::Object>().get()), nullptr) << "not a catalog node";
    // Both colours are null for a program row, which leaves the control's default colours in
    // place.
    EXPECT_EQ(provider->getForeground(program.get()), nullptr);
    EXPECT_EQ(provider->getBackground(program.get()), nullptr);
}

// A node whose children a catalog that cannot be read never gave is no
// program: it keeps its category's look.
TEST_F(LabelProviderTest, ANodeWithUnknownChildrenLooksLikeACategory) {
    qltest::freshAppData("labels-unreadable");
    // The categories table is empty and the softs view has only a name column, so reading a node's
    // children from this catalog does not succeed.
    qltest::writeCatalogSql(
        "CREATE TABLE Quillory_categories (keyword TEXT, sequence TEXT, belongto TEXT);"
        "CREATE VIEW Quillory_softs AS SELECT 1 AS name;");
    // The DB is opened on the catalog written just above and stays alive for the checks that
    // follow.
    auto db = make<ql::DB>();
    auto& images = ImageManager::getInstance();
    auto provider = make<TreeViewerSoftsLabelProvider>();
    for (const auto& [name, icon] :
         {std::pair{"audio software", "audio-x-generic.png"}, {"Utilities", "folder16.gif"}}) {
        auto node = make<GuiNode>(name, root.get());
        // With its children unread, a node keeps the category look: the exact category name gets
        // its own icon, and any other name gets the folder.
        EXPECT_EQ(provider->getImage(node.get()).get(), images.getImage(icon)) << name;
        EXPECT_TRUE(node->childrenUnknown()) << name;
    }
}

TEST_F(LabelProviderTest, DisposingTheProviderLeavesTheSharedImagesAlive) {
    auto provider = make<TreeViewerSoftsLabelProvider>();
    auto node = category("audio software");
    auto image = provider->getImage(node.get());
    auto programImage = provider->getImage(node->getChildren().at(0).get());
    ASSERT_TRUE(image && programImage);
    // The provider is disposed and its last reference dropped, while the test still holds the two
    // images through its own Refs.
    provider->dispose();
    provider = nullptr;
    EXPECT_FALSE(image->isDisposed());
    EXPECT_FALSE(programImage->isDisposed());
    // After the provider is gone the registry still hands out the same pointer, so the provider
    // never owned that image.
    EXPECT_EQ(ImageManager::getInstance().getImage("audio-x-generic.png"), image.get()) << "still the registry's image";
}

}  // namespace
