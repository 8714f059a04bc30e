/*
 * Feeds property text to ResourceBundle and checks how it is parsed. A line splits into key and
 * value at the first unescaped '=', blanks around both are trimmed, backslash escapes are read,
 * lines can continue with a trailing backslash, comment lines are skipped, and the later of two
 * equal keys wins. It also checks the failures: a line without a separator throws
 * IllegalArgumentException, an absent key throws MissingResourceException carrying the key, and a
 * missing file throws IOException naming it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "kit/kithelper/ResourceBundle.h"
#include "kit/kithelper/utils.h"

using namespace kit::kithelper;

namespace {

// Each call builds a fresh bundle from the text, so entries from one case never reach another.
std::string value(std::string_view text, const std::string& key) { return ResourceBundle(text).getString(key); }

}  // namespace

TEST(ResourceBundle, KeysAndValues) {
    struct Case {
        const char* text;
        const char* key;
        const char* value;
    } cases[] = {
        {"a = b\n", "a", "b"},
        {"a=\n", "a", ""},
        {"=b\n", "", "b"},
        {"k=x=y\n", "k", "x=y"},
        {"k\\=1=2\n", "k=1", "2"},
        {"k=a\\tb\n", "k", "a\tb"},
        {"k=a\\qb\n", "k", "aqb"},
        {"k=a\\nb\\\\c\\\"d\n", "k", "a\nb\\c\"d"},
        {"k\\#x=1\n", "k#x", "1"},
        {"  spaced key  =  v  \n", "spaced key", "v"},
        {"k=line1\\\n   line2\n", "k", "line1line2"},
        {"k=line1 \\\n   line2\n", "k", "line1 line2"},
        {"k=a\\\n\n# note\n  b\n", "k", "ab"},  // continuation skips empty and comment lines
        {"k\\\n  ey=v\n", "key", "v"},  // continuation inside the key
        {"k=v\\\\\n", "k", "v\\"},  // an escaped backslash does not continue
        {"x=1\r\nk=last", "k", "last"},  // CR LF, and no line break at the end
        {"k=1\nk=2\n", "k", "2"},  // a later entry replaces
        {"k=caf\xC3\xA9 {0}\n", "k", "caf\xC3\xA9 {0}"},
    };
    // For example, "k=a\qb" holds the unknown escape \q, which gives just q, so the value is
    // "aqb". In "k=line1 \" followed by "   line2", the blank before the backslash stays but the
    // next line's leading blanks go, giving "line1 line2".
    for (const Case& c : cases) EXPECT_EQ(value(c.text, c.key), c.value) << c.text;
}

TEST(ResourceBundle, UnfinishedContinuationAtTheEndIsDropped) {
    // The backslash on the last line continues into nothing, so that whole entry is dropped while
    // the earlier "a" stays.
    ResourceBundle b("a=1\nk=v\\\n");
    EXPECT_TRUE(b.hasKey("a"));
    EXPECT_FALSE(b.hasKey("k"));
}

TEST(ResourceBundle, LineWithoutSeparatorIsInvalid) {
    // In "k\=v" the escaped '=' belongs to the key and no separator is left. "k\" followed by "v"
    // joins into "kv", which has none either.
    for (const char* text : {"word\n", "a=1\nword\n", "k\\=v\n", "k\\\nv\n"}) {
        try {
            ResourceBundle b(text);
            ADD_FAILURE() << text;
        } catch (const IllegalArgumentException& e) {
            EXPECT_EQ(e.msg, "Argument not valid");
            EXPECT_EQ(static_cast<int>(e.code), 5) << "the toolkit's invalid-argument code";
        }
    }
}

TEST(ResourceBundle, MissingKeyCarriesTheKey) {
    Ref<ResourceBundle> b = ResourceBundle::createFromText("a=1\n", "kitx.ui.messages.properties");
    try {
        b->getString("absent");
        FAIL();
    } catch (const MissingResourceException& e) {
        EXPECT_EQ(e.msg, "key not found");
        EXPECT_EQ(e.key, "absent");
        EXPECT_EQ(e.className, "kit.kithelper.ResourceBundle.ResourceBundle");
    }
    // A failed lookup leaves the bundle usable: the existing key still answers.
    EXPECT_EQ(b->getString("a"), "1");
}

TEST(ResourceBundle, CommentsAndBlanksOnlyGiveAnEmptyBundle) {
    ResourceBundle b("# one\n\n   \n\t# two\n");
    EXPECT_TRUE(b.getKeys().empty());
    ResourceBundle two("b=2\na=1\n");
    std::vector<std::string> keys = two.getKeys();
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b"}));
}

TEST(ResourceBundle, FromFile) {
    const std::string name = "bundle-test.properties";
    {
        std::ofstream out(name, std::ios::binary);
        out << "greeting = hello\n";
    }
    EXPECT_EQ(ResourceBundle::getBundle(name)->getString("greeting"), "hello");
    // The file is removed right after loading, so no file stays behind between runs.
    std::remove(name.c_str());
    try {
        ResourceBundle::getBundle("no-such.properties");
        FAIL();
    } catch (const IOException& e) {
        // The message must carry the requested name after " file:", so the failure tells which
        // file was missing.
        EXPECT_NE(e.msg.find(" file:no-such.properties"), std::string::npos) << e.msg;
    }
}
