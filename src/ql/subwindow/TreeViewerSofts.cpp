#include "ql/subwindow/TreeViewerSofts.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/kithelper/utf.h"
#include "ql/config/Config.h"
#include "ql/convert/Convert.h"
#include "ql/convert/HtmlSanitizer.h"
#include "ql/extends/TreeViewerSoftsContentProvider.h"
#include "ql/texts/HiddenTexts.h"
#include "ql/utils.h"

namespace ql::subwindow::TreeViewerSofts {

using config::Config;

namespace {

constexpr const char* kImageSite = "http://www.quillory.example.org";
constexpr const char* kResellerOrderSite = "https://order.reseller.example.net";
constexpr const char* kResellerVisitorSite = "http://www.reseller.example.net";
// A button takes an address of more than 10 characters: "http://a.b" (10) is
// the shortest text that passes the web-address check yet names no real host,
// so such an address is linked in the page but offered by no button.
constexpr size_t kLongestUnusableAddress = 10;

// Catalog fields are outside data of any length; a page shows at most what a
// person reads, and reading a field costs its whole length, so every field
// the page uses is read up to a limit:
// - a program's name or keyword is a title and one line of text; none comes
//   near this, and no more of one is shown;
constexpr size_t kMaxLineBytes = 256;
// - the longest address the browser opens: a longer one is no usable
//   address (and an address cut short would be a wrong one);
constexpr size_t kMaxAddressBytes = 2083;
// - markers make a description longer (each ";;;" becomes the name): the
//   page shows at most this much of it, four times the longest description
//   the converter takes.
constexpr size_t kMaxShownBytes = 4 * convert::Convert::kMaxBytes;

// The first `maxBytes` of a text, not cutting a UTF-8 sequence.
std::string_view prefix(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// The column's first `maxBytes`, not cutting a UTF-8 sequence.
std::string fieldPrefix(const Record& record, Column column, size_t maxBytes) {
    const std::string* text = record.find(column);
    return text ? std::string(prefix(*text, maxBytes)) : std::string();
}

// An address or identifier, or the empty text (logged) when it is longer
// than an address the browser opens.
std::string withinAddressLimit(std::string_view text, const std::string& what) {
    if (text.size() <= kMaxAddressBytes) return std::string(text);
    utils::error(what + " is longer than " + std::to_string(kMaxAddressBytes) +
                 " bytes, not used: " + std::string(prefix(text, 60)) + "...");
    return {};
}
std::string addressField(const Record& record, Column column) {
    const std::string* text = record.find(column);
    return text ? withinAddressLimit(*text, std::string(columnName(column))) : std::string();
}

// Replaces, in one left-to-right pass, each occurrence of a word by its value.
// At a position the first word of the list that matches wins. Values are not
// searched again, so a value that contains a word stays as it is.
// The result ends once it holds `limit` bytes or more.
std::string fillOnce(std::string_view text, const std::vector<std::pair<std::string, std::string>>& words,
                     size_t limit = std::string::npos) {
    std::string out;
    out.reserve(std::min(text.size(), limit) + 1024);  // room for a page's usual values without regrowing
    size_t i = 0;
    while (i < text.size() && out.size() < limit) {
        bool replaced = false;
        for (const auto& [word, value] : words) {
            if (!word.empty() && text.compare(i, word.size(), word) == 0) {
                out += value;
                i += word.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) out.push_back(text[i++]);
    }
    return out;
}

// The text without any occurrence of `word`, found left to right. What the
// removal joins is not searched again: that is the next step's work.
std::string removeAll(std::string_view text, std::string_view word) {
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, from)) {
        out.append(text, from, at - from);
        from = at + word.size();
    }
    out.append(text, from);
    return out;
}

// A description's markers, in their order: every "/// -" goes, then every
// "///-" of what is left (so "////-" keeps one "/"), then "///" becomes the
// keyword and ";;;" the name. Those two are filled in one pass, as they
// cannot overlap: the values put in (escaped HTML, whose entities end in
// ';') are not searched for markers again.
std::string fillMarkers(std::string_view text, const std::string& keyword, const std::string& name, size_t limit) {
    return fillOnce(removeAll(removeAll(text, "/// -"), "///-"), {{"///", keyword}, {";;;", name}}, limit);
}

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

void appendEscaped(std::string& out, char c) {
    switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    case '\'': out += "&#39;"; break;
    default: out.push_back(c);
    }
}

// The address, or the empty text (logged) when it is not an http or https one.
std::string webAddressOnly(const std::string& url) {
    if (url.empty() || config::isWebAddress(url)) return url;
    utils::error("not a web address, not opened: " + url);
    return {};
}

}  // namespace

std::string htmlEscape(const std::string& text) {
    // Bytes that are not UTF-8 become U+FFFD: a browser's decoder could take
    // a closing quote after a stray lead byte into its sequence, and the
    // escaped value would run on into the markup after it.
    const std::string wellFormed = kit::kithelper::utf::wellFormedUtf8(text);
    std::string out;
    out.reserve(wellFormed.size());
    for (char c : wellFormed) appendEscaped(out, c);
    return out;
}

std::string getField(const Record& record, const std::string& column) {
    const std::optional<Column> c = columnNamed(column);
    return c ? record.text(*c) : std::string();
}
std::string getName(const Record& record) { return fieldPrefix(record, Column::Name, kMaxLineBytes); }
std::string getKeyword(const Record& record) { return fieldPrefix(record, Column::Keyword, kMaxLineBytes); }
std::string getDescription(const Record& record) {
    // Bytes, not characters: a description longer than the converter takes
    // stays longer, and is refused as such.
    const std::string* text = record.find(Column::Home);
    return text ? text->substr(0, convert::Convert::kMaxBytes + 1) : std::string();
}
std::string getScreenUrl(const Record& record) { return addressField(record, Column::ScreenUrl); }

bool isResellerRecord(const Record& record) {
    const std::string* affiliate = record.find(Column::Affiliate);
    const std::string* vendor = record.find(Column::VendorId);
    const std::string* product = record.find(Column::ProductId);
    return affiliate && *affiliate == "regnow" && vendor && !vendor->empty() && product && !product->empty();
}

// The identifiers come from the catalog: each is encoded as one query value.
std::string regnowOrderUrl(const std::string& productId) {
    return std::string(kResellerOrderSite) + "/softsell/nph-softsell.cgi?item=" + config::urlEncode(productId) +
           "&affiliate=" + config::urlEncode(Config::getAffiliateId());
}

std::string regnowVisitorUrl(const std::string& vendorId) {
    return std::string(kResellerVisitorSite) +
           "/softsell/visitor.cgi?affiliate=" + config::urlEncode(Config::getAffiliateId()) +
           "&action=site&vendor=" + config::urlEncode(vendorId);
}

std::string regnowTrialUrl(const std::string& downloadUrl, const std::string& productId) {
    const std::string product = config::urlEncode(productId);
    const std::string affiliate = config::urlEncode(Config::getAffiliateId());
    if (contains(downloadUrl, "/trialware/")) return downloadUrl + "?item=" + product + "&affiliate=" + affiliate;
    if (contains(downloadUrl, "platformID=regnow"))
        return downloadUrl + "&productID=" + product + "&affiliateID=" + affiliate;
    // An address the reseller's forms do not cover: one record of the catalog
    // no longer matches the reseller's rules. Said, and no trial address made;
    // the record is shown without a download, and the program goes on.
    utils::error(downloadUrl + " regnowTrialUrl encounter wrong downloadUrl");
    return {};
}

std::string getHomeUrl(const Record& record) {
    if (!isResellerRecord(record)) return addressField(record, Column::HomeUrl);
    const std::string vendor = addressField(record, Column::VendorId);
    return vendor.empty() ? vendor : withinAddressLimit(regnowVisitorUrl(vendor), "the home address");
}

std::string getBuyUrl(const Record& record) {
    if (!isResellerRecord(record)) return addressField(record, Column::BuyUrl);
    const std::string product = addressField(record, Column::ProductId);
    return product.empty() ? product : withinAddressLimit(regnowOrderUrl(product), "the order address");
}

std::string getDownloadUrl(const Record& record) {
    std::string download = addressField(record, Column::DownloadUrl);
    if (isResellerRecord(record) && !download.empty() && contains(download, "regnow")) {
        const std::string product = addressField(record, Column::ProductId);
        if (product.empty()) return product;
        download = regnowTrialUrl(download, product);
        return download.empty() ? download : withinAddressLimit(download, "the download address");
    }
    return download;
}

std::string buttonAddress(const std::string& url) {
    // Bytes that are not UTF-8 made U+FFFD, as in the page's own link: the
    // system takes UTF-16, which such bytes cannot be made.
    std::string address = kit::kithelper::utf::wellFormedUtf8(webAddressOnly(url));
    return address.size() > kLongestUnusableAddress ? address : std::string();
}

RecordCache& softMap() {
    static RecordCache cache;
    return cache;
}

RecordPtr checkSoftMap(extends::GuiNode& node) {
    try {
        auto& cache = softMap();
        auto it = cache.find(node.getPath());
        if (it != cache.end()) return it->second;
        DB* db = DB::instance();
        return db ? db->getSoft(node, cache) : nullptr;
    } catch (const std::exception& e) {
        utils::error(node.getName() + " checkSoftMap catch {}" + e.what());
        return nullptr;
    }
}

std::string selectionStatus(const extends::GuiNode& node) {
    const DB* db = DB::instance();
    if (db && node.childrenUnknown() && db->readingPrograms() && !db->readsNoMore())
        return node.getPath() + " - " + kReadingPrograms;
    const bool untold = !db || db->lastTold().empty() || !(node.childrenUnknown() || db->readsNoMore());
    return untold ? node.getPath() : node.getPath() + " - error: " + db->lastTold();
}

std::string getReadMoreUrl(const Record& record) {
    std::string keyword = getKeyword(record);
    for (char& c : keyword)
        if (c == ' ') c = '-';
    return Config::getSiteUrl() + keyword + "/";
}

// One pass into one buffer: this is the step that follows a conversion given
// up at the time budget, and every new page of memory is slow under Wine.
std::string plainTextHtml(const std::string& text) {
    std::string out;
    // The longest escape is six bytes: room for the worst case, reserved once
    // (memory is touched only where written).
    out.reserve(6 * text.size() + 7);
    out += "<p>";
    for (char c : text) {
        if (c == '\n')
            out += "<br>\n";
        else
            appendEscaped(out, c);
    }
    out += "</p>";
    return out;
}

std::string formatDescription(const std::string& markdown, const std::string& name, const std::string& keyword) {
    using convert::Convert;
    // The description is HTML by design; the name and keyword put into it
    // are escaped. Addresses are checked once the markers are filled (a link
    // to "///" is a link to the keyword), by the sanitizer, which also drops
    // whatever could run in the page. All of it within the time budget.
    auto finish = [name = htmlEscape(name), keyword = htmlEscape(keyword)](std::string html) {
        const std::string filled = fillMarkers(html, keyword, name, kMaxShownBytes);
        // The sanitizer writes tags in lower case, without blanks before a name.
        return fillOnce(convert::HtmlSanitizer::sanitize(filled), {{"<h3", "<h4"}, {"</h3>", "</h4>"}});
    };
    convert::BoundedHtml converted =
        Convert::markdownToHtmlBounded(markdown, Convert::kNoHeader | Convert::kSafeLink, finish);
    if (converted.refusal == convert::Refusal::None) return converted.html;
    utils::info("the description of " + name + " is shown as plain text: it is " +
                Convert::describe(converted.refusal));
    // Filled before escaping, so a marker cannot meet the ';' of an entity.
    return plainTextHtml(fillMarkers(prefix(markdown, Convert::kMaxBytes), keyword, name, kMaxShownBytes));
}

namespace {

// The page of a program another program has taken out of the catalog since
// the tree listed it: said so, on the page and in the status line, with
// both buttons off; nothing of the previous program stays.
std::string goneProgramPage(const extends::GuiNode& node, IPageHost* host) {
    const std::string told = node.getName() + " is no longer in the catalog";
    utils::error(told);
    if (host) host->setDownloadEnabled(false);
    if (host) host->setBuyEnabled(false);
    return "<html><head><title>" + htmlEscape(node.getName()) + "</title></head><body><p>" + htmlEscape(told) +
           ".</p></body></html>";
}

}  // namespace

std::string getHtml(extends::GuiNode& node, Config& config, IPageHost* host) {
    std::string page = texts::pageTemplate();
    try {
        // Without its record a program gets the page of empty fields: no
        // addresses, both buttons off, nothing left of the previous program.
        static const Record noRecord;
        const DB* db = DB::instance();
        RecordPtr cached = checkSoftMap(node);
        if (!cached && db && db->softMissing()) return goneProgramPage(node, host);
        if (!cached) utils::error("getHtml no record for node: " + node.getName());
        const Record* record = cached ? cached.get() : &noRecord;
        const std::string keyword = getKeyword(*record);
        const std::string name = getName(*record);
        const std::string description = getDescription(*record);
        // Both addresses are opened from the page and by the buttons: only
        // web addresses are offered.
        const std::string download = webAddressOnly(getDownloadUrl(*record));
        const std::string buy = webAddressOnly(getBuyUrl(*record));
        const std::string screen = webAddressOnly(getScreenUrl(*record));
        const std::string readMore = getReadMoreUrl(*record);
        const std::string home = getHomeUrl(*record);

        std::string links;
        if (!download.empty())
            links += "<a href=\"" + htmlEscape(download) + "\"><img src=\"" + std::string(kImageSite) +
                     "/images/download.gif\" alt=\"download " + htmlEscape(name) + "\" hspace=\"5\"></a>";
        if (!buy.empty())
            links += "<a href=\"" + htmlEscape(buy) + "\" target=\"_blank\"><img src=\"" + std::string(kImageSite) +
                     "/images/buynow.gif\" alt=\"buy " + htmlEscape(name) + "\" hspace=\"8\"></a>";
        if (!links.empty()) links = "<p align=\"left\">" + links + "</p>";
        const std::string body = formatDescription(description, name, keyword) + links;

        if (host) host->setDownloadEnabled(!buttonAddress(download).empty());
        if (host) host->setBuyEnabled(!buttonAddress(buy).empty());

        if (!home.empty()) {
            if (!config::isWebAddress(home))
                utils::error("not a web address, not opened: " + home);
            else if (host && !host->visitHomeUrl(home))
                return {};
        }

        std::vector<std::pair<std::string, std::string>> words;
        if (!download.empty()) {
            words.emplace_back("download-url", htmlEscape(download));
            words.emplace_back("download-content", "Download");
        } else {
            words.emplace_back("download-content", "");
        }
        if (!buy.empty()) {
            words.emplace_back("buy-now-url", htmlEscape(buy));
            words.emplace_back("buy-now-content", "Buy Now!");
        } else {
            words.emplace_back("buy-now-content", "");
        }
        words.emplace_back("keyword-content", htmlEscape(keyword));
        words.emplace_back("name-content", htmlEscape(name));
        if (!screen.empty()) words.emplace_back("screen-url", htmlEscape(screen));
        words.emplace_back("info-url", htmlEscape(config.getTrackingText()));
        words.emplace_back("read-more-url", htmlEscape(readMore + config.getTrackingQuery("browser")));
        words.emplace_back("body-content", body);
        return fillOnce(page, words);
    } catch (const std::exception& e) {
        utils::error(std::string("getHtml catch {}") + e.what() + " node: " + node.getName());
        return page;
    }
}

}  // namespace ql::subwindow::TreeViewerSofts
