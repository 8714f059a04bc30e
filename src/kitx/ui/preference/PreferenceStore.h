// Settings in two tables (own values over defaults), persisted as a file of
// key=value lines.
//
// File format (Properties::load / Properties::store):
//   - bytes pass through unconverted (UTF-8 here); lines end in LF, CR or
//     CR LF when read, LF when written;
//   - each line is stripped of white space; empty lines and lines starting
//     with '#' are skipped;
//   - key '=' value, split at the first unescaped '='; key and value are
//     stripped again after unescaping, of the blanks that were not escaped;
//   - escapes: \t \n \r \\; a backslash before any other character stands for
//     that character; a backslash ending a line continues the entry on the
//     next non-empty, non-comment line (a blank after it makes it an escape:
//     "k=v\ " is the value "v ");
//   - a line without '=' is reported on standard output and skipped;
//   - the writer escapes TAB, LF, CR, '\' and ':' wherever they stand, and
//     the blanks at either end of a key or value (so leading and trailing
//     blanks survive a save and a load), '=' in a key and a '#' starting one.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kit/kithelper/InputStream.h"
#include "kit/kithelper/OutputStream.h"
#include "kit/kithelper/utils.h"
#include "kitx/core/commands/common/EventManager.h"
#include "kitx/ui/preference/IPersistentPreferenceStore.h"

namespace kitx::ui::preference {

using kit::kithelper::InputStream;
using kit::kithelper::OutputStream;
using kit::kithelper::Printer;

// Every operation on the table takes its lock (put, load and store for
// their whole run), so a store may be read while another thread saves it.
class Properties : public Object {
public:
    Properties() = default;
    explicit Properties(Ref<Properties> defaults) : defaults_(std::move(defaults)) {}

    // Stores the value; returns the previous own value.
    virtual std::optional<std::string> put(const std::string& key, const std::string& value);
    // Adds the entries read from input (replacing existing keys).
    virtual void load(InputStream& input);
    // The number (from 1) of the first line that load would drop for want
    // of an unescaped '=', or nothing when it takes every line; reads the
    // input to its end and stores nothing, says nothing.
    static std::optional<size_t> firstLineWithoutSeparator(InputStream& input);
    // Writes every own entry; a header, when given, goes first as comments.
    // Each character the output gets by itself, each escape as one array.
    virtual void store(OutputStream& output, const std::optional<std::string>& header) const;
    // Own value, else the defaults' value.
    virtual std::optional<std::string> getProperty(const std::string& key) const;
    virtual std::optional<std::string> get(const std::string& key) const;
    virtual std::optional<std::string> setProperty(const std::string& key, const std::string& value);
    virtual std::optional<std::string> remove(const std::string& key);
    // Own value or the fallback; the defaults are not consulted.
    virtual std::string getPropertyOr(const std::string& key, const std::string& fallback) const;
    // key=value per line, unescaped.
    virtual void list(Printer& printer) const;
    virtual bool containsKey(const std::string& key) const;
    virtual std::vector<std::string> keys() const;

    static std::string escapeKey(const std::string& key);
    static std::string escapeValue(const std::string& value);

private:
    std::optional<std::string> setLocked(const std::string& key, const std::string& value);

    Ref<Properties> defaults_;
    std::map<std::string, std::string> table_;
    mutable std::mutex lock_;
};

class PreferenceStore : public kitx::core::commands::common::EventManager, public IPersistentPreferenceStore {
public:
    PreferenceStore();  // no file name: load and save fail until one is set
    explicit PreferenceStore(const std::string& filename);

    using IPreferenceStore::setDefault;
    using IPreferenceStore::setValue;

    void addPropertyChangeListener(const Ref<kitx::ui::util::IPropertyChangeListener>& l) override;
    bool contains(const std::string& name) const override;
    void firePropertyChangeEvent(const std::string& name, Ref<Object> oldValue, Ref<Object> newValue) override;
    bool getBoolean(const std::string& name) const override;
    bool getDefaultBoolean(const std::string& name) const override;
    double getDefaultDouble(const std::string& name) const override;
    float getDefaultFloat(const std::string& name) const override;
    int getDefaultInt(const std::string& name) const override;
    long long getDefaultLong(const std::string& name) const override;
    std::string getDefaultString(const std::string& name) const override;
    double getDouble(const std::string& name) const override;
    float getFloat(const std::string& name) const override;
    int getInt(const std::string& name) const override;
    long long getLong(const std::string& name) const override;
    std::string getString(const std::string& name) const override;
    bool isDefault(const std::string& name) const override;
    virtual void list(Printer& printer) const;
    // Reads the file; a missing or unreadable file raises the I/O error.
    virtual void load();
    virtual void loadFrom(InputStream& input);
    bool needsSaving() const override;
    virtual std::vector<std::string> preferenceNames() const;
    void putValue(const std::string& name, const std::string& value) override;
    void removePropertyChangeListener(const Ref<kitx::ui::util::IPropertyChangeListener>& l) override;
    // Writes a new file beside the target (the first of kTempNames names
    // that nothing has: "<file>.tmp", "<file>.1.tmp", ...) and renames it over
    // the old one, so a failed save leaves the previous file intact and
    // writes or removes no file it did not make.
    void save() override;
    virtual void saveTo(OutputStream& output, const std::optional<std::string>& header);
    void setDefault(const std::string& name, double value) override;
    void setDefault(const std::string& name, float value) override;
    void setDefault(const std::string& name, int value) override;
    void setDefault(const std::string& name, long long value) override;
    void setDefault(const std::string& name, const std::string& value) override;
    void setDefault(const std::string& name, bool value) override;
    virtual void setFilename(const std::string& name);
    void setToDefault(const std::string& name) override;
    void setValue(const std::string& name, double value) override;
    void setValue(const std::string& name, float value) override;
    void setValue(const std::string& name, int value) override;
    void setValue(const std::string& name, long long value) override;
    void setValue(const std::string& name, const std::string& value) override;
    void setValue(const std::string& name, bool value) override;

    std::string getFilename() const { return filename_; }

    // The temporary names a save tries before it gives up.
    static constexpr int kTempNames = 16;

private:
    // Raises the assertion failure an event for `name` would raise (an empty
    // name, with a listener to tell), before the change is made.
    void checkEventName(const std::string& name, const Object* oldValue, const Object* newValue);
    template <typename T>
    void setNumber(const std::string& name, T value, T current);

    Ref<Properties> defaultProperties_;
    Ref<Properties> properties_;
    bool dirty_ = false;
    std::string filename_;
};

}  // namespace kitx::ui::preference
