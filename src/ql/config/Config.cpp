#include "ql/config/Config.h"

#include <cctype>
#include <chrono>
#include <filesystem>
#include <utility>

#include "kit/kithelper/exceptions.h"
#include "ql/config/AppData.h"
#include "ql/texts/HiddenTexts.h"
#include "ql/utils.h"

namespace ql::config {

using kitx::ui::preference::PreferenceStore;

Ref<PreferenceStore>& Config::store() {
    static Ref<PreferenceStore> s;
    return s;
}

std::string Config::getDataFolder() {
    const char sep = pathSeparator();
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
    for (size_t pos; (pos = text.find(" | ", start)) != std::string::npos; start = pos + 3)
        names.push_back(text.substr(start, pos - start));
    names.push_back(text.substr(start));
    return names;
}

void Config::setLastSelected(const std::string& value) { store()->putValue("lastSelected", value); }

void Config::load() {
    try {
        store()->load();
    } catch (const kit::kithelper::IOException&) {
        // First start or unreadable file: start with an empty store.
    }
}

void Config::save() {
    try {
        std::error_code ec;
        const std::string folder = getDataFolder();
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
    std::string text = getTitle() + texts::trackingSuffix() + "&days=" + std::to_string(getDays());
    for (char& c : text)
        if (c == ' ') c = '_';
    return text;
}

int64_t Config::daysBetween(int64_t created, int64_t now) {
    constexpr int64_t kSecondsPerDay = 86400;  // UTC days: no leap seconds, no time zones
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
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0x0F]);
        }
    }
    return out;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    if (from.empty()) return text;
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    for (size_t pos; (pos = text.find(from, start)) != std::string::npos; start = pos + from.size()) {
        out.append(text, start, pos - start);
        out += to;
    }
    out.append(text, start, std::string::npos);
    return out;
}

}  // namespace ql::config
