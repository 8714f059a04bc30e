// The Windows registry as RegistryKey objects.
//
// The seven predefined roots exist for the whole run as shared keys that are
// never closed; sub keys are opened, created, enumerated, read and deleted
// through them. Names are UTF-8; a key's name is its full path from the root.
#pragma once

#include <windows.h>

#include <cstdint>
#include <source_location>
#include <string>
#include <vector>

#include "kit/kithelper/Object.h"

namespace vexa::sys::win32 {

// The registry's value types (REG_*).
enum class RegistryValueKind : uint32_t {
    None = REG_NONE,
    String = REG_SZ,
    ExpandString = REG_EXPAND_SZ,
    Binary = REG_BINARY,
    DWord = REG_DWORD,
    MultiString = REG_MULTI_SZ,
    QWord = REG_QWORD,
};

class RegistryKey : public kit::Object {
public:
    RegistryKey(HKEY handle, bool writable, bool systemKey, bool perfData)
        : handle(handle), systemKey(systemKey), perfData(perfData), writable(writable) {}
    ~RegistryKey() override { close(); }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    std::string toString() const override { return name; }

    // Releases the handle; a root key keeps its handle.
    virtual void close();
    virtual void flush();
    // Null when the key does not exist; access denied raises RegistryException.
    virtual kit::Ref<RegistryKey> openSubKey(const std::string& subKey, bool writable);
    // Opens or creates, always writable; any failure raises RegistryException.
    virtual kit::Ref<RegistryKey> createSubKey(const std::string& subKey);
    virtual kit::Ref<RegistryKey> openOrCreateSubKey(const std::string& subKey, bool writable);
    virtual void deleteSubKey(const std::string& subKey);
    // Deletes the key and everything below it, the deepest keys first.
    virtual void deleteSubKeyTree(const std::string& subKey);
    virtual void deleteValue(const std::string& valueName);
    // The value's REG_* type; REG_NONE (0) when the value cannot be read.
    virtual uint32_t getValueKind(const std::string& valueName);
    virtual std::string getName() const { return name; }
    virtual int getSubKeyCount();
    virtual std::vector<std::string> getSubKeyNames();
    virtual int getValueCount();
    virtual std::vector<std::string> getValueNames();

    // A REG_SZ or REG_EXPAND_SZ value (the latter expanded unless doNotExpand);
    // `defaultValue` for a missing value or one of another type. The empty
    // name reads the key's default value.
    std::string getStringValue(const std::string& valueName, const std::string& defaultValue = {},
                               bool doNotExpand = false);

    HKEY handle;
    std::string name;
    bool systemKey;
    bool perfData;
    bool writable;
    bool dirty = false;

private:
    std::vector<std::string> enumerate(bool values);
};

class Registry {
public:
    static kit::Ref<RegistryKey> classesRoot();
    static kit::Ref<RegistryKey> currentUser();
    static kit::Ref<RegistryKey> localMachine();
    static kit::Ref<RegistryKey> users();
    static kit::Ref<RegistryKey> performanceData();
    static kit::Ref<RegistryKey> currentConfig();
    static kit::Ref<RegistryKey> dynData();

    // Raises RegistryException for a registry error code.
    [[noreturn]] static void raiseError(LONG code, const std::string& keyName,
                                        std::source_location where = std::source_location::current());
};

}  // namespace vexa::sys::win32
