// A program's record: the text of each catalog column, read once by name and
// then reached by a named column.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ql {

// The columns of a program's record, in the order the catalog is asked for
// them. kColumnNames below is the one place their catalog names are written.
enum class Column : uint8_t {
    Name,
    Keyword,
    HomeUrl,
    BuyUrl,
    DownloadUrl,
    ScreenUrl,
    Home,  // Home holds the description (Markdown)
    Review,
    Howto,
    Faq,
    License,
    Affiliate,
    VendorId,
    ProductId,
    VendorRank,
    Attribute,
    Earn,
    Ad,
    Belongto,
    Created,
    Modified,
    Download,
    Buy,
    Pr,
    Linkme,
    Total,
};

inline constexpr size_t kColumnCount = static_cast<size_t>(Column::Total) + 1;

inline constexpr std::array<std::string_view, kColumnCount> kColumnNames = {
    "name",     "keyword", "homeUrl",   "buyUrl",   "downloadUrl", "screenUrl",  "home",      "review", "howto",
    "faq",      "license", "affiliate", "vendorID", "productID",   "vendorRank", "attribute", "earn",   "ad",
    "belongto", "created", "modified",  "download", "buy",         "pr",         "linkme",    "total"};

constexpr std::string_view columnName(Column c) { return kColumnNames[static_cast<size_t>(c)]; }

// The column of a catalog name (exact case, as the catalog is asked); none
// for a name that is no record column.
constexpr std::optional<Column> columnNamed(std::string_view name) {
    for (size_t i = 0; i < kColumnCount; ++i)
        if (kColumnNames[i] == name) return static_cast<Column>(i);
    return std::nullopt;
}

// One name per column, each naming its own: the table's size is fixed, so a
// name left out would compile and leave the last column nameless, and a name
// written twice would read one catalog column for two.
constexpr bool oneNamePerColumn() {
    for (size_t i = 0; i < kColumnCount; ++i)
        if (kColumnNames[i].empty() || columnNamed(kColumnNames[i]) != static_cast<Column>(i)) return false;
    return true;
}
static_assert(oneNamePerColumn());

class Record {
public:
    Record() = default;
    Record(std::initializer_list<std::pair<Column, std::string>> fields) {
        for (const auto& [column, text] : fields) set(column, text);
    }

    // The column's text; null when the catalog gave none.
    const std::string* find(Column c) const {
        const auto& field = fields_[static_cast<size_t>(c)];
        return field ? &*field : nullptr;
    }
    // The column's text, empty when the catalog gave none.
    std::string text(Column c) const {
        const std::string* t = find(c);
        return t ? *t : std::string();
    }
    void set(Column c, std::string text) { fields_[static_cast<size_t>(c)] = std::move(text); }
    // How many columns the catalog gave.
    size_t count() const {
        size_t n = 0;
        for (const auto& field : fields_) n += field ? 1 : 0;
        return n;
    }

private:
    std::array<std::optional<std::string>, kColumnCount> fields_;
};

}  // namespace ql
