#include "kitx/ui/preference/PreferenceStore.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "kit/kithelper/FileInputStream.h"
#include "kit/kithelper/FileOutputStream.h"
#include "kit/kithelper/exceptions.h"
#include "kit/kithelper/strings.h"
#include "kit/kithelper/values.h"
#include "kitx/ui/preference/FileReplace.h"
#include "kitx/ui/resource/UIResources.h"
#include "kitx/ui/util/SafeRunnable.h"

namespace kitx::ui::preference {

using kit::kithelper::IOException;
using kit::kithelper::make;
using kit::kithelper::utils::trim;
using kitx::ui::util::IPropertyChangeListener;
using kitx::ui::util::PropertyChangeEvent;

namespace {

// Reads one line without its terminator (LF, CR or CR LF) from a byte
// stream, one byte at a time; sets `end` when the stream is exhausted.
class LineReader {
public:
    explicit LineReader(InputStream& in) : in_(in) {}

    void readLine(std::string& line, bool& end) {
        line.clear();
        for (;;) {
            int c = next();
            if (c < 0) {
                end = true;
                return;
            }
            if (c == '\n') return;
            if (c == '\r') {
                int d = next();
                if (d != '\n') pending_ = d;  // the first byte of the next line (or the end)
                return;
            }
            line.push_back(static_cast<char>(c));
        }
    }

private:
    int next() {
        if (pending_ != kNone) {
            int c = pending_;
            pending_ = kNone;
            return c;
        }
        return in_.read();
    }

    static constexpr int kNone = -2;
    InputStream& in_;
    int pending_ = kNone;
};

std::filesystem::path fsPath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// Long, double and float texts; the runtime's own conversions for these
// are not implemented, so they are read here. Not a number: 0.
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

std::string formatNumber(int v) { return kit::kithelper::Integer::format(v); }
std::string formatNumber(long long v) { return kit::kithelper::Long::format(v); }
std::string formatNumber(double v) { return kit::kithelper::Double::format(v); }
std::string formatNumber(float v) { return kit::kithelper::Float::format(v); }

Ref<Object> box(int v) { return make<kit::kithelper::Integer>(v); }
Ref<Object> box(long long v) { return make<kit::kithelper::Long>(v); }
Ref<Object> box(double v) { return make<kit::kithelper::Double>(v); }
Ref<Object> box(float v) { return make<kit::kithelper::Float>(v); }

// The runtime's integer parser; a text that is no number counts as 0.
int parseInt(const std::optional<std::string>& text) {
    if (!text) return 0;
    try {
        return kit::kithelper::Integer::parse(*text);
    } catch (const kit::kithelper::NumberFormatException&) {
        return 0;
    }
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

void Properties::load(InputStream& input) {
    std::lock_guard<std::mutex> g(lock_);
    LineReader reader(input);
    bool end = false, continuing = false, inKey = true, first = true;
    std::string key, value, raw;
    while (!end) {
        reader.readLine(raw, end);
        // Editors that save UTF-8 may put a byte-order mark first; it is no part of the first key.
        if (first && raw.compare(0, 3, "\xEF\xBB\xBF") == 0) raw.erase(0, 3);
        first = false;
        std::string line = trim(raw);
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
            std::fputs("Properties put cannot find '='.\n", stdout);
            std::fflush(stdout);
            continue;
        }
        setProperty(trim(key), trim(value));
    }
    // A last line that ends in a backslash continues into nothing: its entry
    // is complete as it stands, not dropped.
    if (continuing && !inKey) setProperty(trim(key), trim(value));
}

std::string Properties::escapeKey(const std::string& key) {
    // Beyond what values need: '=' would end the key early and a leading '#'
    // would make the line a comment; the reader takes both escaped.
    std::string out;
    for (size_t i = 0; i < key.size(); ++i) {
        char c = key[i];
        if (c == '=' || (i == 0 && c == '#')) out.push_back('\\');
        escapeInto(out, c);
    }
    return out;
}

std::string Properties::escapeValue(const std::string& value) {
    std::string out;
    for (char c : value) escapeInto(out, c);
    return out;
}

void Properties::store(OutputStream& output, const std::optional<std::string>& header) const {
    std::lock_guard<std::mutex> g(lock_);
    // Built whole and written at once: file streams do not buffer.
    std::string text;
    if (header) {
        text = "#";
        for (char c : *header) {
            if (c == '\n')
                text += "\n#";
            else
                escapeInto(text, c);
        }
        text += '\n';
    }
    for (const auto& [k, v] : table_) {
        text += escapeKey(k);
        text += '=';
        text += escapeValue(v);
        text += '\n';
    }
    output.writeArray(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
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

void Properties::list(Printer& printer) const {
    for (const auto& [k, v] : table_) printer.writeLine(k + "=" + v);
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

PreferenceStore::PreferenceStore(const std::string& filename) : PreferenceStore() { filename_ = filename; }

void PreferenceStore::addPropertyChangeListener(const Ref<IPropertyChangeListener>& l) { addListener(l); }

void PreferenceStore::removePropertyChangeListener(const Ref<IPropertyChangeListener>& l) { removeListener(l); }

bool PreferenceStore::contains(const std::string& name) const {
    return properties_->containsKey(name) || defaultProperties_->containsKey(name);
}

void PreferenceStore::firePropertyChangeEvent(const std::string& name, Ref<Object> oldValue, Ref<Object> newValue) {
    auto listeners = getListeners();
    if (listeners->empty()) return;
    if (oldValue && oldValue->opEquals(newValue.get())) return;
    PropertyChangeEvent event(static_cast<EventManager*>(this), name, oldValue, newValue);
    for (const auto& l : *listeners) {
        auto* listener = dynamic_cast<IPropertyChangeListener*>(l.get());
        if (!listener) continue;
        kitx::ui::util::SafeRunnable::run(kitx::ui::resource::UIResources::getString("PreferenceStore.changeError"),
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
    return parseInt(defaultProperties_->getProperty(name));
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
int PreferenceStore::getInt(const std::string& name) const { return parseInt(properties_->getProperty(name)); }
long long PreferenceStore::getLong(const std::string& name) const {
    return parseNumber<long long>(properties_->getProperty(name));
}
std::string PreferenceStore::getString(const std::string& name) const {
    return properties_->getProperty(name).value_or("");
}

bool PreferenceStore::isDefault(const std::string& name) const {
    return !properties_->containsKey(name) && defaultProperties_->containsKey(name);
}

void PreferenceStore::list(Printer& printer) const { properties_->list(printer); }

void PreferenceStore::load() {
    if (filename_.empty()) throw IOException("File name not specified");
    kit::kithelper::FileInputStream in(filename_);  // raises when the file cannot be opened
    loadFrom(in);
    in.close();
}

void PreferenceStore::loadFrom(InputStream& input) {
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
    if (filename_.empty()) throw IOException("File name not specified");
    // Written beside the target first and then renamed over it, so a failed
    // save leaves the previous file as it was.
    const std::string tempName = filename_ + ".tmp";
    auto fail = [&] {
        std::error_code ignored;
        std::filesystem::remove(fsPath(tempName), ignored);
        dirty_ = true;  // nothing reached the file
    };
    try {
        kit::kithelper::FileOutputStream out(tempName);
        try {
            saveTo(out, std::nullopt);
        } catch (...) {
            try {
                out.close();
            } catch (...) {
            }
            throw;
        }
        out.close();  // raises when the data could not be written out
    } catch (...) {
        fail();
        throw;
    }
    std::error_code ec;
    detail::replaceFile(fsPath(tempName), fsPath(filename_), ec);
    if (ec) {
        fail();
        throw IOException(filename_ + ": " + ec.message());
    }
}

void PreferenceStore::saveTo(OutputStream& output, const std::optional<std::string>& header) {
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
    firePropertyChangeEvent(name, kit::kithelper::utils::boxString(old.value_or("")),
                            kit::kithelper::utils::boxString(defaultProperties_->getProperty(name).value_or("")));
}

template <typename T>
void PreferenceStore::setNumber(const std::string& name, T value, T current) {
    if (current == value) return;
    properties_->put(name, formatNumber(value));
    dirty_ = true;
    firePropertyChangeEvent(name, box(current), box(value));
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
    firePropertyChangeEvent(name, kit::kithelper::utils::boxString(old), kit::kithelper::utils::boxString(value));
}

void PreferenceStore::setValue(const std::string& name, bool value) {
    bool old = getBoolean(name);
    if (old == value) return;
    properties_->put(name, value ? "true" : "false");
    dirty_ = true;
    firePropertyChangeEvent(name, kit::kithelper::Boolean::valueOf(old), kit::kithelper::Boolean::valueOf(value));
}

}  // namespace kitx::ui::preference
