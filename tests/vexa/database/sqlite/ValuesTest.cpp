/*
 * Exercises the SQLite value layer from the outside: how exceptions format their message and keep
 * their code, how SQLiteData holds and shares text and blob bytes, how storage-class numbers map
 * to kinds, how the registered declared-type mapper answers lookups, and how BindArg::of sorts
 * arguments into variant alternatives. Each test stands alone and shares no state with the others.
 * EXPECT_WRAPPER_ERROR and the names used here come in through Fixture.h and the sqltest
 * namespace.
 */
#include "Fixture.h"

using namespace sqltest;

TEST(SQLiteValues, ExceptionMessagesAndCodes) {
    SQLiteVMException withMessage("Can't Open Connection", 14);
    EXPECT_EQ(withMessage.msg, "SQLite VM Exception: Can't Open Connection");
    EXPECT_EQ(withMessage.getCode(), 14);

    SQLiteVMException plain(5);
    EXPECT_EQ(plain.msg, "SQLite VM Exception");
    EXPECT_EQ(plain.getCode(), 5);

    SQLiteWrapperException wrapper("Cursor Has Already Closed");
    EXPECT_EQ(wrapper.msg, "SQLite Wrapper Exception: Cursor Has Already Closed");

    // Thrown through the root class, the dynamic class and the code survive.
    try {
        // If rethrow threw only the base class, this catch would not match, the exception would
        // escape, and the test would fail.
        plain.clone()->rethrow();
    } catch (const SQLiteVMException& e) {
        EXPECT_EQ(e.getCode(), 5);
    }
}

TEST(SQLiteValues, FreshValueHasNoKind) {
    // A default value reads as zero and empty instead of raising.
    SQLiteData d;
    EXPECT_EQ(d.kind, SQLiteDataType::NONE);
    EXPECT_EQ(d.longValue(), 0);
    EXPECT_EQ(d.length(), 0u);
}

TEST(SQLiteValues, CopiesOwnTheirBytesAndShareThemWhenCopied) {
    std::string source = "hello";
    SQLiteData view = SQLiteData::viewText(source);
    SQLiteData copy = SQLiteData::copyText(source);
    EXPECT_FALSE(view.ownsBytes());
    EXPECT_TRUE(copy.ownsBytes());
    source[0] = 'j';
    EXPECT_EQ(view.text(), "jello");
    EXPECT_EQ(copy.text(), "hello");

    SQLiteData second = copy;  // shares, does not copy
    // Resetting the original holder must not free the bytes, because second still reads them.
    copy = SQLiteData();
    EXPECT_EQ(second.text(), "hello");

    const uint8_t bytes[] = {1, 2, 3};
    auto blob = SQLiteData::copyBlob(bytes);
    EXPECT_EQ(blob.kind, SQLiteDataType::BLOB);
    EXPECT_EQ(blob.blob().size(), 3u);
    EXPECT_EQ(SQLiteData::copyText16(u"abc").text16(), u"abc");
}

TEST(SQLiteValues, KindOfStorageClass) {
    // Codes 1 to 5 map in order to LONG, DOUBLE, TEXT, BLOB and SQL_NULL. The checks at 0 and 6
    // probe just past both ends of that range.
    EXPECT_EQ(kindOfStorageClass(1), SQLiteDataType::LONG);
    EXPECT_EQ(kindOfStorageClass(2), SQLiteDataType::DOUBLE);
    EXPECT_EQ(kindOfStorageClass(3), SQLiteDataType::TEXT);
    EXPECT_EQ(kindOfStorageClass(4), SQLiteDataType::BLOB);
    EXPECT_EQ(kindOfStorageClass(5), SQLiteDataType::SQL_NULL);
    EXPECT_WRAPPER_ERROR(kindOfStorageClass(0), "Bad Internal Type");
    EXPECT_WRAPPER_ERROR(kindOfStorageClass(6), "Bad Internal Type");
}

TEST(SQLiteValues, RegDeclTypeMapperIsCaseSensitiveAndKnowsNoDefault) {
    // Lookups match names exactly, including case. A second registration of a name replaces the
    // first. Unknown names, the empty name and unregistered names all answer BY_STORAGE_CLASS.
    auto mapper = kit::make<RegDeclTypeMapper>();
    mapper->registerType("INTEGER", SQLiteDataType::INT);
    mapper->registerType("REAL", SQLiteDataType::TEXT);
    mapper->registerType("REAL", SQLiteDataType::DOUBLE);  // replaces
    EXPECT_EQ(mapper->lookup("INTEGER"), SQLiteDataType::INT);
    EXPECT_EQ(mapper->lookup("REAL"), SQLiteDataType::DOUBLE);
    EXPECT_EQ(mapper->lookup("integer"), SQLiteDataType::BY_STORAGE_CLASS);
    EXPECT_EQ(mapper->lookup(""), SQLiteDataType::BY_STORAGE_CLASS);
    mapper->unregister("INTEGER");
    EXPECT_EQ(mapper->lookup("INTEGER"), SQLiteDataType::BY_STORAGE_CLASS);
}

TEST(SQLiteValues, CStringViews) {
    EXPECT_EQ(fromCString("").size(), 0u);
    // A null pointer gives the same empty view as an empty string.
    EXPECT_EQ(fromCString(nullptr).size(), 0u);
    EXPECT_EQ(fromCString("abc"), "abc");
    EXPECT_EQ(fromCString16(u"ab").size(), 2u);
    EXPECT_EQ(fromCString16(nullptr).size(), 0u);
}

TEST(SQLiteValues, MixedArgumentsKeepTheirTypes) {
    std::vector<uint8_t> bytes{1, 2};
    // There are twelve arguments. The first seven each land in their own alternative; from index 7
    // on, float, short, bool, wchar_t and char32_t are not widened to a supported type but marked
    // Unsupported.
    const std::vector<BindArg> args{BindArg::of(int32_t{1}),
                                    BindArg::of(int64_t{2}),
                                    BindArg::of(2.5),
                                    BindArg::of("text"),
                                    BindArg::of(std::u16string(u"t16")),
                                    BindArg::of(bytes),
                                    BindArg::of(SQLiteData::ofNull()),
                                    BindArg::of(1.5f),
                                    BindArg::of(static_cast<short>(3)),
                                    BindArg::of(true),
                                    BindArg::of(L'w'),
                                    BindArg::of(U'u')};
    EXPECT_TRUE(std::holds_alternative<int32_t>(args[0].value));
    EXPECT_TRUE(std::holds_alternative<int64_t>(args[1].value));
    EXPECT_TRUE(std::holds_alternative<double>(args[2].value));
    EXPECT_TRUE(std::holds_alternative<std::string_view>(args[3].value));
    EXPECT_TRUE(std::holds_alternative<std::u16string_view>(args[4].value));
    EXPECT_TRUE(std::holds_alternative<std::span<const uint8_t>>(args[5].value));
    EXPECT_TRUE(std::holds_alternative<SQLiteData>(args[6].value));
    // No float, no 16-bit integer, no bool, no character (of any width).
    for (size_t k = 7; k < args.size(); ++k)
        EXPECT_TRUE(std::holds_alternative<BindArg::Unsupported>(args[k].value)) << k;
}
