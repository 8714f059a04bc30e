#include "kitx/ui/preference/PreferenceStore.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "kit/kithelper/ByteArrayOutputStream.h"
#include "kit/kithelper/FileInputStream.h"
#include "kit/kithelper/exceptions.h"
#include "kit/kithelper/strings.h"
#include "kit/kithelper/values.h"
#include "kitx/ui/preference/FileReplace.h"
#include "kitx/ui/resource/UIResources.h"
#include "kitx/core/runtime/Assert.h"
#include "kitx/ui/util/SafeRunnable.h"

namespace kitx::ui::preference {

using kit::kithelper::IOException;
using kit::kithelper::make;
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

// The blanks the reader strips from a line, a key and a value.
bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A line without the blanks around it, except one that a backslash before
// it escapes: "k=v\ " keeps its last blank.
std::string_view stripLine(std::string_view line) {
    size_t b = 0, e = line.size();
    while (b < e && isBlank(line[b])) ++b;
    while (e > b && isBlank(line[e - 1])) --e;
    if (e < line.size()) {
        size_t slashes = 0;
        while (e - slashes > b && line[e - slashes - 1] == '\\') ++slashes;
        if (slashes % 2 == 1) ++e;  // the blank after it is the escape's own character
    }
    return line.substr(b, e - b);
}

// A key or value as it is read: its characters, and where the escaped ones
// lie, which stripping leaves (a blank written escaped is part of the text).
struct ReadText {
    std::string text;
    size_t firstEscaped = std::string::npos;
    size_t endEscaped = 0;  // one past the last escaped character

    void add(char c, bool escaped) {
        if (escaped) {
            if (firstEscaped == std::string::npos) firstEscaped = text.size();
            endEscaped = text.size() + 1;
        }
        text.push_back(c);
    }
    void clear() { *this = {}; }
    std::string stripped() const {
        size_t b = 0, e = text.size();
        while (b < e && isBlank(text[b])) ++b;
        while (e > b && isBlank(text[e - 1])) --e;
        if (firstEscaped != std::string::npos) {
            b = std::min(b, firstEscaped);
            e = std::max(e, endEscaped);
        }
        return b < e ? text.substr(b, e - b) : std::string();
    }
};

// The escape of a character the writer escapes wherever it stands, or null.
const char* escapeOf(char c) {
    switch (c) {
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\\': return "\\\\";
    case ':': return "\\:";
    default: return nullptr;
    }
}

// What editors that save UTF-8 may put first in a file.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Writes a key or a value: the escapes whole, every other byte by itself. A
// blank at either end is escaped too (a backslash before it), which the
// reader keeps where it strips plain ones; so are `extra` characters, a `#`
// that starts a key, which would make its line a comment, and the first byte
// of a byte-order mark that starts a key, which the reader drops from the
// start of a file (the escape takes the byte as itself: the key keeps its
// whole character).
void writeEscaped(OutputStream& out, std::string_view text, std::string_view extra = {}, bool isKey = false) {
    const bool markFirst = isKey && text.starts_with(kByteOrderMark);
    size_t b = 0, e = text.size();
    while (b < e && isBlank(text[b])) ++b;
    while (e > b && isBlank(text[e - 1])) --e;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (const char* escape = escapeOf(c)) {
            out.writeArray(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(escape), 2));
        } else if (i < b || i >= e || extra.find(c) != std::string_view::npos ||
                   (isKey && i == 0 && (c == '#' || markFirst))) {
            const uint8_t escaped[2] = {'\\', static_cast<uint8_t>(c)};
            out.writeArray(escaped);
        } else {
            out.write(static_cast<uint8_t>(c));
        }
    }
}

}  // namespace

// --- Properties -------------------------------------------------------------

std::optional<std::string> Properties::put(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> g(lock_);
    return setLocked(key, value);
}

std::optional<std::string> Properties::setProperty(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> g(lock_);
    return setLocked(key, value);
}

std::optional<std::string> Properties::setLocked(const std::string& key, const std::string& value) {
    auto it = table_.find(key);
    if (it == table_.end()) {
        table_.emplace(key, value);
        return std::nullopt;
    }
    std::string old = std::move(it->second);
    it->second = value;
    return old;
}

namespace {

// The reader of the file format (see the header): calls `entry` with each
// key and value read, in order, and `noSeparator` with the number (from 1)
// of each line that holds no unescaped '=', which is dropped.
template <typename Entry, typename NoSeparator>
void readEntries(InputStream& input, Entry&& entry, NoSeparator&& noSeparator) {
    LineReader reader(input);
    bool end = false, continuing = false, inKey = true, first = true;
    ReadText key, value;
    std::string raw;
    size_t number = 0;
    while (!end) {
        reader.readLine(raw, end);
        ++number;
        // Editors that save UTF-8 may put a byte-order mark first; it is no part of the first key.
        if (first && std::string_view(raw).starts_with(kByteOrderMark)) raw.erase(0, kByteOrderMark.size());
        first = false;
        const std::string_view line = stripLine(raw);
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
            bool escaped = false;
            if (c == '\\') {
                if (i + 1 == line.size()) {
                    continuing = true;
                    break;
                }
                char n = line[++i];
                c = n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
                escaped = true;
            } else if (c == '=' && inKey) {
                inKey = false;
                continue;
            }
            (inKey ? key : value).add(c, escaped);
        }
        if (continuing) continue;  // the entry goes on in the next line
        if (inKey) {
            noSeparator(number);
            continue;
        }
        entry(key.stripped(), value.stripped());
    }
    // A last line that ends in a backslash continues into nothing: its entry
    // is complete as it stands, not dropped.
    if (continuing && !inKey) entry(key.stripped(), value.stripped());
}

}  // namespace

void Properties::load(InputStream& input) {
    // Read outside the lock (the stream is the caller's code, which may read
    // this table), then stored in one step under it; also when the stream
    // fails part way, whose error then goes on to the caller: the entries of
    // the lines read before it stay.
    std::vector<std::pair<std::string, std::string>> read;
    auto storeRead = [this, &read] {
        std::lock_guard<std::mutex> g(lock_);
        for (const auto& [k, v] : read) setLocked(k, v);
    };
    try {
        readEntries(
            input, [&read](const std::string& key, const std::string& value) { read.emplace_back(key, value); },
            [](size_t) {
                std::fputs("Properties put cannot find '='.\n", stdout);
                std::fflush(stdout);
            });
    } catch (...) {
        storeRead();
        throw;
    }
    storeRead();
}

std::optional<size_t> Properties::firstLineWithoutSeparator(InputStream& input) {
    std::optional<size_t> first;
    readEntries(
        input, [](const std::string&, const std::string&) {},
        [&first](size_t number) {
            if (!first) first = number;
        });
    return first;
}

std::string Properties::escapeKey(const std::string& key) {
    kit::kithelper::ByteArrayOutputStream out;
    // Beyond what values need: '=' would end the key early.
    writeEscaped(out, key, "=", true);
    const auto bytes = out.toByteArray();
    return std::string(bytes.begin(), bytes.end());
}

std::string Properties::escapeValue(const std::string& value) {
    kit::kithelper::ByteArrayOutputStream out;
    writeEscaped(out, value);
    const auto bytes = out.toByteArray();
    return std::string(bytes.begin(), bytes.end());
}

void Properties::store(OutputStream& output, const std::optional<std::string>& header) const {
    // Taken under the lock, written outside it: the stream is the caller's
    // code, which may read this table.
    std::map<std::string, std::string> table;
    {
        std::lock_guard<std::mutex> g(lock_);
        table = table_;
    }
    if (header) {
        output.write('#');
        for (char c : *header) {
            if (c == '\n') {
                output.write('\n');
                output.write('#');
            } else if (const char* escape = escapeOf(c)) {
                output.writeArray(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(escape), 2));
            } else {
                output.write(static_cast<uint8_t>(c));
            }
        }
        output.write('\n');
    }
    for (const auto& [k, v] : table) {
        writeEscaped(output, k, "=", true);
        output.write('=');
        writeEscaped(output, v);
        output.write('\n');
    }
}

std::optional<std::string> Properties::getProperty(const std::string& key) const {
    auto own = get(key);
    if (own) return own;
    return defaults_ ? defaults_->getProperty(key) : std::nullopt;
}

std::optional<std::string> Properties::get(const std::string& key) const {
    std::lock_guard<std::mutex> g(lock_);
    auto it = table_.find(key);
    if (it == table_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> Properties::remove(const std::string& key) {
    std::lock_guard<std::mutex> g(lock_);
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
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> g(lock_);
        lines.reserve(table_.size());
        for (const auto& [k, v] : table_) lines.push_back(k + "=" + v);
    }
    // Printed outside the lock: a printer may read the table.
    for (const std::string& line : lines) printer.writeLine(line);
}

bool Properties::containsKey(const std::string& key) const {
    std::lock_guard<std::mutex> g(lock_);
    return table_.count(key) != 0;
}

std::vector<std::string> Properties::keys() const {
    std::lock_guard<std::mutex> g(lock_);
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
    // The event's source is this store: a listener that drops the last
    // reference must leave it to the listeners after it. (A store that no
    // reference counts, made on the stack, cannot be dropped.)
    const Ref<PreferenceStore> alive = refCount() > 0 ? keepAlive(this) : nullptr;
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
    // Written whole into a file of its own beside the target, then renamed
    // over it, so a failed save leaves the previous file as it was. The
    // file is made new (never opened through a name that exists, which may
    // be a link to another file), under the first free of a few names: a
    // file, folder or link left at one is not this save's to write or remove.
    kit::kithelper::ByteArrayOutputStream out;
    saveTo(out, std::nullopt);
    const auto bytes = out.toByteArray();
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::error_code ec;
    std::string tempName;
    files::NewFile made = files::NewFile::Taken;
    for (int attempt = 0; attempt < kTempNames && made == files::NewFile::Taken; ++attempt) {
        tempName = filename_ + (attempt == 0 ? std::string() : "." + std::to_string(attempt)) + ".tmp";
        made = files::writeNewFile(fsPath(tempName), text, ec);
    }
    if (made != files::NewFile::Written) {
        dirty_ = true;  // nothing reached the file
        throw IOException(made == files::NewFile::Taken
                              ? filename_ + ": every temporary name beside it is taken (" + tempName + ")"
                              : tempName + ": " + ec.message());
    }
    files::replaceFile(fsPath(tempName), fsPath(filename_), ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(fsPath(tempName), ignored);  // made by this save
        dirty_ = true;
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

void PreferenceStore::checkEventName(const std::string& name, const Object* oldValue, const Object* newValue) {
    // The event such a change sends cannot be made for an empty name: the
    // change is refused before anything is changed, as the event would
    // refuse it after.
    if (!name.empty() || getListeners()->empty() || (oldValue && oldValue->opEquals(newValue))) return;
    kitx::core::runtime::Assert::isTrue(false);
}

void PreferenceStore::setToDefault(const std::string& name) {
    auto oldValue = kit::kithelper::utils::boxString(properties_->get(name).value_or(""));
    auto newValue = kit::kithelper::utils::boxString(defaultProperties_->getProperty(name).value_or(""));
    checkEventName(name, oldValue.get(), newValue.get());
    properties_->remove(name);
    dirty_ = true;
    firePropertyChangeEvent(name, oldValue, newValue);
}

template <typename T>
void PreferenceStore::setNumber(const std::string& name, T value, T current) {
    if (current == value) return;
    auto oldValue = box(current), newValue = box(value);
    checkEventName(name, oldValue.get(), newValue.get());
    properties_->put(name, formatNumber(value));
    dirty_ = true;
    firePropertyChangeEvent(name, oldValue, newValue);
}

void PreferenceStore::setValue(const std::string& name, double value) { setNumber(name, value, getDouble(name)); }
void PreferenceStore::setValue(const std::string& name, float value) { setNumber(name, value, getFloat(name)); }
void PreferenceStore::setValue(const std::string& name, int value) { setNumber(name, value, getInt(name)); }
void PreferenceStore::setValue(const std::string& name, long long value) { setNumber(name, value, getLong(name)); }

void PreferenceStore::setValue(const std::string& name, const std::string& value) {
    std::string old = getString(name);
    if (old == value) return;
    auto oldValue = kit::kithelper::utils::boxString(old), newValue = kit::kithelper::utils::boxString(value);
    checkEventName(name, oldValue.get(), newValue.get());
    properties_->put(name, value);
    dirty_ = true;
    firePropertyChangeEvent(name, oldValue, newValue);
}

void PreferenceStore::setValue(const std::string& name, bool value) {
    bool old = getBoolean(name);
    if (old == value) return;
    auto oldValue = kit::kithelper::Boolean::valueOf(old), newValue = kit::kithelper::Boolean::valueOf(value);
    checkEventName(name, oldValue.get(), newValue.get());
    properties_->put(name, value ? "true" : "false");
    dirty_ = true;
    firePropertyChangeEvent(name, oldValue, newValue);
}

}  // namespace kitx::ui::preference
