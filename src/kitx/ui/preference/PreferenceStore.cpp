#include "kitx/ui/preference/PreferenceStore.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

#include "kitx/core/runtime/Assert.h"
#include "kitx/core/runtime/RuntimeShim.h"
#include "kitx/ui/util/SafeRunnable.h"

namespace kitx::ui::preference {

namespace shim = kitx::core::runtime::shim;
using kit::kithelper::make;
using kitx::ui::util::IPropertyChangeListener;
using kitx::ui::util::PropertyChangeEvent;

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string strip(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// One line without its terminator; false at the end of the stream when
// nothing was read. A CR LF pair counts as one line end.
bool readLine(std::istream& in, std::string& line, bool& end) {
    line.clear();
    int c;
    while ((c = in.get()) != EOF) {
        if (c == '\n') return true;
        if (c == '\r') {
            if (in.peek() == '\n') in.get();
            return true;
        }
        line.push_back(static_cast<char>(c));
    }
    end = true;
    return true;
}

std::filesystem::path fsPath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

template <typename T>
T parseNumber(const std::optional<std::string>& text) {
    if (!text || text->empty()) return T{};
    const char* b = text->data();
    const char* e = b + text->size();
    if (*b == '+' && e - b > 1 && b[1] != '-') ++b;  // from_chars takes no '+'
    T v{};
    auto [p, ec] = std::from_chars(b, e, v);
    if (ec != std::errc() || p != e) return T{};  // not a number: 0
    return v;
}

template <typename T>
std::string formatNumber(T v) {
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, p) : std::string("0");
}

void escapeInto(std::string& out, char c) {
    switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        case ':': out += "\\:"; break;
        default: out.push_back(c);
    }
}

}  // namespace

// --- Properties -------------------------------------------------------------

std::optional<std::string> Properties::put(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> g(lock_);
    return setProperty(key, value);
}

std::optional<std::string> Properties::setProperty(const std::string& key, const std::string& value) {
    auto it = table_.find(key);
    if (it == table_.end()) {
        table_.emplace(key, value);
        return std::nullopt;
    }
    std::string old = std::move(it->second);
    it->second = value;
    return old;
}

void Properties::load(std::istream& input) {
    std::lock_guard<std::mutex> g(lock_);
    bool end = false, continuing = false, inKey = true;
    std::string key, value, raw;
    while (!end) {
        readLine(input, raw, end);
        std::string line = strip(raw);
        if (line.empty() || line[0] == '#') continue;
        if (!continuing) {
            inKey = true;
            key.clear();
            value.clear();
        } else {
            continuing = false;
        }
        for (size_t i = 0; i < line.size(); ++i) {
            char c = line[i];
            if (c == '\\') {
                if (i + 1 == line.size()) {
                    continuing = true;
                    break;
                }
                char n = line[++i];
                c = n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
            } else if (c == '=' && inKey) {
                inKey = false;
                continue;
            }
            (inKey ? key : value).push_back(c);
        }
        if (continuing) continue;  // the entry goes on in the next line
        if (inKey) {
            std::cout << "Properties put cannot find '='." << std::endl;
            continue;
        }
        setProperty(strip(key), strip(value));
    }
}

std::string Properties::escapeKey(const std::string& key) {
    // Beyond what values need: '=' would end the key early and a leading '#'
    // would make the line a comment; the reader takes both escaped.
    std::string out;
    for (size_t i = 0; i < key.size(); ++i) {
        char c = key[i];
        if (c == '=' || (i == 0 && c == '#'))
            out.push_back('\\');
        escapeInto(out, c);
    }
    return out;
}

std::string Properties::escapeValue(const std::string& value) {
    std::string out;
    for (char c : value) escapeInto(out, c);
    return out;
}

void Properties::store(std::ostream& output, const std::optional<std::string>& header) const {
    std::lock_guard<std::mutex> g(lock_);
    if (header) {
        std::string h = "#";
        for (char c : *header) {
            if (c == '\n') h += "\n#";
            else escapeInto(h, c);
        }
        output << h << '\n';
    }
    for (const auto& [k, v] : table_) output << escapeKey(k) << '=' << escapeValue(v) << '\n';
}

std::optional<std::string> Properties::getProperty(const std::string& key) const {
    auto own = get(key);
    if (own) return own;
    return defaults_ ? defaults_->getProperty(key) : std::nullopt;
}

std::optional<std::string> Properties::get(const std::string& key) const {
    auto it = table_.find(key);
    if (it == table_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> Properties::remove(const std::string& key) {
    auto it = table_.find(key);
    if (it == table_.end()) return std::nullopt;
    std::string old = std::move(it->second);
    table_.erase(it);
    return old;
}

std::string Properties::getPropertyOr(const std::string& key, const std::string& fallback) const {
    return get(key).value_or(fallback);
}

void Properties::list(std::ostream& printer) const {
    for (const auto& [k, v] : table_) printer << k << '=' << v << '\n';
}

bool Properties::containsKey(const std::string& key) const { return table_.count(key) != 0; }

std::vector<std::string> Properties::keys() const {
    std::vector<std::string> out;
    out.reserve(table_.size());
    for (const auto& kv : table_) out.push_back(kv.first);
    return out;
}

// --- PreferenceStore ----------------------------------------------------------

PreferenceStore::PreferenceStore()
    : defaultProperties_(make<Properties>()), properties_(make<Properties>(defaultProperties_)) {}

PreferenceStore::PreferenceStore(const std::string& filename) : PreferenceStore() {
    filename_ = filename;
}

void PreferenceStore::addPropertyChangeListener(const Ref<IPropertyChangeListener>& l) {
    addListener(l);
}

void PreferenceStore::removePropertyChangeListener(const Ref<IPropertyChangeListener>& l) {
    removeListener(l);
}

bool PreferenceStore::contains(const std::string& name) const {
    return properties_->containsKey(name) || defaultProperties_->containsKey(name);
}

void PreferenceStore::firePropertyChangeEvent(const std::string& name, Ref<Object> oldValue,
                                              Ref<Object> newValue) {
    auto listeners = getListeners();
    if (listeners->empty()) return;
    if (oldValue && oldValue->opEquals(newValue.get())) return;
    PropertyChangeEvent event(static_cast<EventManager*>(this), name, oldValue, newValue);
    for (const auto& l : *listeners) {
        auto* listener = dynamic_cast<IPropertyChangeListener*>(l.get());
        if (!listener) continue;
        kitx::ui::util::SafeRunnable::run(
            "Error notifying a preference change listener. Check the log for details.",
            [&] { listener->propertyChange(event); });
    }
}

bool PreferenceStore::getBoolean(const std::string& name) const {
    return properties_->getProperty(name) == std::optional<std::string>("true");
}
bool PreferenceStore::getDefaultBoolean(const std::string& name) const {
    return defaultProperties_->getProperty(name) == std::optional<std::string>("true");
}
double PreferenceStore::getDefaultDouble(const std::string& name) const {
    return parseNumber<double>(defaultProperties_->getProperty(name));
}
float PreferenceStore::getDefaultFloat(const std::string& name) const {
    return parseNumber<float>(defaultProperties_->getProperty(name));
}
int PreferenceStore::getDefaultInt(const std::string& name) const {
    return parseNumber<int>(defaultProperties_->getProperty(name));
}
long long PreferenceStore::getDefaultLong(const std::string& name) const {
    return parseNumber<long long>(defaultProperties_->getProperty(name));
}
std::string PreferenceStore::getDefaultString(const std::string& name) const {
    return defaultProperties_->getProperty(name).value_or("");
}
double PreferenceStore::getDouble(const std::string& name) const {
    return parseNumber<double>(properties_->getProperty(name));
}
float PreferenceStore::getFloat(const std::string& name) const {
    return parseNumber<float>(properties_->getProperty(name));
}
int PreferenceStore::getInt(const std::string& name) const {
    return parseNumber<int>(properties_->getProperty(name));
}
long long PreferenceStore::getLong(const std::string& name) const {
    return parseNumber<long long>(properties_->getProperty(name));
}
std::string PreferenceStore::getString(const std::string& name) const {
    return properties_->getProperty(name).value_or("");
}

bool PreferenceStore::isDefault(const std::string& name) const {
    return !properties_->containsKey(name) && defaultProperties_->containsKey(name);
}

void PreferenceStore::list(std::ostream& printer) const { properties_->list(printer); }

void PreferenceStore::load() {
    if (filename_.empty()) throw shim::IOException("File name not specified");
    std::ifstream in(fsPath(filename_), std::ios::binary);
    if (!in) throw shim::IOException(filename_ + ": cannot open the file for reading");
    loadFrom(in);
}

void PreferenceStore::loadFrom(std::istream& input) {
    properties_->load(input);
    dirty_ = false;
}

bool PreferenceStore::needsSaving() const { return dirty_; }

std::vector<std::string> PreferenceStore::preferenceNames() const { return properties_->keys(); }

void PreferenceStore::putValue(const std::string& name, const std::string& value) {
    if (getString(name) == value) return;
    properties_->put(name, value);
    dirty_ = true;
}

void PreferenceStore::save() {
    if (filename_.empty()) throw shim::IOException("File name not specified");
    const auto target = fsPath(filename_);
    auto temp = target;
    temp += u8".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) throw shim::IOException(filename_ + ": cannot open the file for writing");
        saveTo(out, std::nullopt);
        out.flush();
        if (!out) {
            out.close();
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            dirty_ = true;  // nothing reached the file
            throw shim::IOException(filename_ + ": write failed");
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);  // replaces the old file in one step
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        dirty_ = true;
        throw shim::IOException(filename_ + ": " + ec.message());
    }
}

void PreferenceStore::saveTo(std::ostream& output, const std::optional<std::string>& header) {
    properties_->store(output, header);
    dirty_ = false;
}

void PreferenceStore::setDefault(const std::string& name, double value) {
    defaultProperties_->put(name, formatNumber(value));
}
void PreferenceStore::setDefault(const std::string& name, float value) {
    defaultProperties_->put(name, formatNumber(value));
}
void PreferenceStore::setDefault(const std::string& name, int value) {
    defaultProperties_->put(name, std::to_string(value));
}
void PreferenceStore::setDefault(const std::string& name, long long value) {
    defaultProperties_->put(name, std::to_string(value));
}
void PreferenceStore::setDefault(const std::string& name, const std::string& value) {
    defaultProperties_->put(name, value);
}
void PreferenceStore::setDefault(const std::string& name, bool value) {
    defaultProperties_->put(name, value ? "true" : "false");
}

void PreferenceStore::setFilename(const std::string& name) { filename_ = name; }

void PreferenceStore::setToDefault(const std::string& name) {
    auto old = properties_->remove(name);
    dirty_ = true;
    firePropertyChangeEvent(name, shim::boxString(old.value_or("")),
                            shim::boxString(defaultProperties_->getProperty(name).value_or("")));
}

template <typename T>
void PreferenceStore::setNumber(const std::string& name, T value, T current) {
    if (current == value) return;
    properties_->put(name, formatNumber(value));
    dirty_ = true;
    using Box = std::conditional_t<std::is_same_v<T, int>, shim::Integer, shim::BoxedNumber<T>>;
    firePropertyChangeEvent(name, make<Box>(current), make<Box>(value));
}

void PreferenceStore::setValue(const std::string& name, double value) { setNumber(name, value, getDouble(name)); }
void PreferenceStore::setValue(const std::string& name, float value) { setNumber(name, value, getFloat(name)); }
void PreferenceStore::setValue(const std::string& name, int value) { setNumber(name, value, getInt(name)); }
void PreferenceStore::setValue(const std::string& name, long long value) { setNumber(name, value, getLong(name)); }

void PreferenceStore::setValue(const std::string& name, const std::string& value) {
    std::string old = getString(name);
    if (old == value) return;
    properties_->put(name, value);
    dirty_ = true;
    firePropertyChangeEvent(name, shim::boxString(old), shim::boxString(value));
}

void PreferenceStore::setValue(const std::string& name, bool value) {
    bool old = getBoolean(name);
    if (old == value) return;
    properties_->put(name, value ? "true" : "false");
    dirty_ = true;
    firePropertyChangeEvent(name, shim::Boolean::of(old), shim::Boolean::of(value));
}

}  // namespace kitx::ui::preference
