/*
 * Config keeps the settings in one preference store reached through a static slot. Each
 * constructor replaces that store with one on the configuration path and loads the file. A file
 * that is not a small, plain, UTF-8 key=value file is refused and then never saved over. The
 * tracking texts join the fixed title and suffix with the file's age in days. Every address opened
 * passes through openInDefaultBrowser, which hands only http and https addresses to the opener
 * given at construction.
 */
#include "ql/config/Config.h"

#include <cctype>
#include <chrono>
#include <filesystem>
#include <utility>

#include "kit/kithelper/ByteArrayInputStream.h"
#include "kit/kithelper/exceptions.h"
#include "kit/kithelper/utf.h"
#include "ql/config/AppData.h"
#include "ql/texts/HiddenTexts.h"
#include "ql/utils.h"

namespace ql::config {

using kitx::ui::preference::PreferenceStore;

// There is one slot for the whole program: every Config reads and writes the same store, and the
// store from the most recent constructor is the one used.
Ref<PreferenceStore>& Config::store() {
    static Ref<PreferenceStore> s;
    return s;
}

std::string Config::getDataFolder() {
    const char sep = pathSeparator();
    // With a folder of /home/u/.local/share this gives /home/u/.local/share/Quillory/Quillory/,
    // with the separator doubled as a trailing one.
    return getAppDataFolder() + sep + getProgramName() + sep + getProgramName() + sep;
}

std::string Config::getConfigPath() { return getDataFolder() + getProgramName() + ".config"; }

Config::Config(BrowserOpener opener) : opener_(std::move(opener)) {
    store() = kit::kithelper::make<PreferenceStore>(getConfigPath());
    load();
}

std::string Config::getString(const std::string& key) { return store()->getString(key); }

void Config::setValue(const std::string& key, const std::string& value) { store()->putValue(key, value); }

std::optional<std::vector<std::string>> Config::getLastSelected() {
    std::string text = getString("lastSelected");
    if (text.empty()) return std::nullopt;
    std::vector<std::string> names;
    size_t start = 0;
    // For example, "A | B | C" gives A, B and C. Text without the separator gives one name, and a
    // trailing " | " gives a last, empty name.
    for (size_t pos; (pos = text.find(" | ", start)) != std::string::npos; start = pos + 3)
        names.push_back(text.substr(start, pos - start));
    names.push_back(text.substr(start));
    return names;
}

void Config::setLastSelected(const std::string& value) { store()->putValue("lastSelected", value); }

namespace {

// What makes the configuration's text one the store cannot take whole
// ("is damaged (...)"), or nothing. The file is UTF-8 text of key=value
// lines: anything else was not written by this program or by a person (a
// disk fault, another program's file put in its place), and reading it
// would take junk for settings and write the junk back.
std::optional<std::string> damage(const std::string& text) {
    // wellFormedUtf8 replaces bad byte sequences, so any difference from the input means the text
    // was not UTF-8.
    if (text.find('\0') != std::string::npos || kit::kithelper::utf::wellFormedUtf8(text) != text)
        return "is damaged (it is not UTF-8 text)";
    kit::kithelper::ByteArrayInputStream in(std::vector<uint8_t>(text.begin(), text.end()));
    if (const auto line = kitx::ui::preference::Properties::firstLineWithoutSeparator(in))
        return "is damaged (line " + std::to_string(*line) + " is no key=value line)";
    return std::nullopt;
}

}  // namespace

void Config::load() {
    // Cleared first, so a later load that succeeds also lets save write again.
    problem_.clear();
    const std::string path = getConfigPath();
    FileBytes file = readPlainFile(path, kMaxFileBytes);
    if (file.kind == FileBytes::Kind::Absent) return;  // the first start: the store stays empty
    if (file.kind == FileBytes::Kind::Read) {
        // Bytes that were read but fail the damage check become a refusal, so both kinds of
        // refusal share the message below.
        if (auto why = damage(file.bytes)) {
            file.kind = FileBytes::Kind::Refused;
            file.why = std::move(*why);
        }
    }
    if (file.kind == FileBytes::Kind::Refused) {
        problem_ = "the configuration file " + path + " " + file.why + "; it is left as it is and not used";
        utils::error(problem_);
        return;
    }
    kit::kithelper::ByteArrayInputStream in(std::vector<uint8_t>(file.bytes.begin(), file.bytes.end()));
    store()->loadFrom(in);
}

void Config::save() {
    if (!problem_.empty()) return;  // the user's file, which the load did not take
    try {
        std::error_code ec;
        const std::string folder = getDataFolder();
        // The folder is passed as u8 text so its bytes are taken as UTF-8 when the path is built.
        // A failure lands in ec, and the save is still tried.
        std::filesystem::create_directories(std::filesystem::path(std::u8string(folder.begin(), folder.end())), ec);
        store()->save();
    } catch (const kit::kithelper::IOException&) {
    }
}

std::string Config::getTitle() { return "Best Quillory"; }

std::string Config::getTrackingQuery(const std::string& sourceTag) {
    std::string query = "?";
    query += getTrackingText();
    query += '&';
    query += sourceTag;
    return query;
}

std::string Config::getTrackingText() {
    // With 3 days, this is the title, the suffix and "&days=3", after which "Best Quillory"
    // becomes "Best_Quillory". Blanks in the suffix are changed too.
    std::string text = getTitle() + texts::trackingSuffix() + "&days=" + std::to_string(getDays());
    for (char& c : text)
        if (c == ' ') c = '_';
    return text;
}

int64_t Config::daysBetween(int64_t created, int64_t now) {
    constexpr int64_t kSecondsPerDay = 86400;  // UTC days: no leap seconds, no time zones
    // Division truncates toward zero: 172799 seconds make 1 day, and a creation time less than a
    // day ahead of now still gives 0.
    return (now - created) / kSecondsPerDay;
}

int64_t Config::getDays() {
    auto created = fileCreationTime(getConfigPath());
    if (!created) return 0;
    auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return daysBetween(*created, static_cast<int64_t>(now));
}

void Config::openSite(const std::string& sourceTag) {
    openInDefaultBrowser(getSiteUrl() + getTrackingQuery(sourceTag));
}

std::string Config::getSiteUrl() { return texts::siteAddress(); }

std::string Config::getAffiliateId() { return texts::affiliateId(); }

std::string Config::getInfoPage() { return replaceAll(texts::startPage(), "info-url", getTrackingText()); }

void Config::openInDefaultBrowser(const std::string& url) const {
    if (!isWebAddress(url)) {
        utils::error("not a web address, not opened: " + url);
        return;
    }
    // Without an opener, a valid address is dropped with no message.
    if (opener_) opener_(url);
}

bool isWebAddress(const std::string& url) {
    auto startsWithNoCase = [&](std::string_view prefix) {
        if (url.size() <= prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        return true;
    };
    return startsWithNoCase("http://") || startsWithNoCase("https://");
}

std::string urlEncode(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            // The high and low nibbles index the upper-case digits. For example, "a b&" becomes
            // "a%20b%26".
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0x0F]);
        }
    }
    return out;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    // An empty pattern would be found at every position, so the text comes back unchanged instead.
    if (from.empty()) return text;
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    // The search resumes after each replaced match, so matches do not overlap: "aaa" with "aa"
    // replaced by "X" becomes "Xa".
    for (size_t pos; (pos = text.find(from, start)) != std::string::npos; start = pos + from.size()) {
        out.append(text, start, pos - start);
        out += to;
    }
    out.append(text, start, std::string::npos);
    return out;
}

}  // namespace ql::config
