/*
 * Access to the Windows registry through RegistryKey objects that wrap an HKEY and carry a
 * readable path. Registry hands out the predefined root keys, each built once and marked as a
 * system key, so close() never releases it. Subkeys opened or created from a key take the name
 * parent + "\\" + subkey. Names and texts cross the API as UTF-16 and are converted to and from
 * UTF-8, and failing codes become RegistryException through Registry::raiseError.
 */
#include "vexa/sys/win32/Registry.h"

#include <array>

#include "kit/internal/win32/OS.h"
#include "kit/kithelper/exceptions.h"
#include "vexa/sys/win32/Wrapper.h"
#include "vexa/text/convert/Utf.h"

namespace vexa::sys::win32 {

using kit::kithelper::RegistryException;
using vexa::text::convert::Utf;

namespace {

constexpr REGSAM ReadAccess = KEY_READ;  // 0x20019
constexpr REGSAM WriteAccess = KEY_READ | KEY_WRITE;  // 0x2001F, not KEY_ALL_ACCESS

// Both a null handle and a handle equal to -1 are treated as no key.
bool usable(HKEY h) { return h != nullptr && h != reinterpret_cast<HKEY>(static_cast<intptr_t>(-1)); }

kit::Ref<RegistryKey> makeRoot(HKEY handle) {
    static const std::array<const char*, 7> names = {
        "HKEY_CLASSES_ROOT",     "HKEY_CURRENT_USER",   "HKEY_LOCAL_MACHINE", "HKEY_USERS",
        "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA"};
    // The predefined handles differ only in their low bits: after the mask, HKEY_CLASSES_ROOT
    // gives 0 and HKEY_DYN_DATA gives 6. Any other handle makes names.at throw std::out_of_range.
    auto index = static_cast<size_t>(reinterpret_cast<uintptr_t>(handle) & 0x0FFFFFFF);
    bool perf = handle == HKEY_PERFORMANCE_DATA;
    auto key = kit::make<RegistryKey>(handle, /*writable=*/true, /*systemKey=*/true, perf);
    key->name = names.at(index);
    return key;
}

std::string systemMessage(LONG code) {
    std::wstring text = kit::internal::win32::OS::systemMessage(static_cast<DWORD>(code), 0);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
    std::string message =
        Utf::fromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
    // An unknown code yields no system text, so the numeric code is reported instead.
    if (message.empty()) message = "Registry error " + std::to_string(code) + ".";
    return message;
}

}  // namespace

// Each root is a function-local static, created thread-safely on the first call; every later call
// returns the same key object.
kit::Ref<RegistryKey> Registry::classesRoot() {
    static auto k = makeRoot(HKEY_CLASSES_ROOT);
    return k;
}
kit::Ref<RegistryKey> Registry::currentUser() {
    static auto k = makeRoot(HKEY_CURRENT_USER);
    return k;
}
kit::Ref<RegistryKey> Registry::localMachine() {
    static auto k = makeRoot(HKEY_LOCAL_MACHINE);
    return k;
}
kit::Ref<RegistryKey> Registry::users() {
    static auto k = makeRoot(HKEY_USERS);
    return k;
}
kit::Ref<RegistryKey> Registry::performanceData() {
    static auto k = makeRoot(HKEY_PERFORMANCE_DATA);
    return k;
}
kit::Ref<RegistryKey> Registry::currentConfig() {
    static auto k = makeRoot(HKEY_CURRENT_CONFIG);
    return k;
}
kit::Ref<RegistryKey> Registry::dynData() {
    static auto k = makeRoot(HKEY_DYN_DATA);
    return k;
}

void Registry::raiseError(LONG code, const std::string& keyName, std::source_location where) {
    // This message does not include the key name; the access-denied message does.
    if (code == ERROR_FILE_NOT_FOUND)
        throw RegistryException("The specified registry key does not exist.", nullptr, where);
    if (code == ERROR_ACCESS_DENIED)
        throw RegistryException("Access to the registry key '" + keyName + "' is denied.", nullptr, where);
    // The registry functions return their error instead of setting the
    // thread's last error, so the text is that of the returned code.
    throw RegistryException(systemMessage(code), nullptr, where);
}

void RegistryKey::close() {
    // Root keys are never closed, so they stay usable for every holder of the shared object.
    // Nulling the handle makes a second close do nothing.
    if (handle && !systemKey) {
        RegCloseKey(handle);
        handle = nullptr;
    }
}

void RegistryKey::flush() {
    // RegFlushKey is called only when the key is marked dirty.
    if (handle && dirty) RegFlushKey(handle);
}

kit::Ref<RegistryKey> RegistryKey::openSubKey(const std::string& subKey, bool writeAccess) {
    HKEY result = nullptr;
    LONG rc = RegOpenKeyExW(handle, Utf::toUtf16z(subKey).wide(), 0, writeAccess ? WriteAccess : ReadAccess, &result);
    // The full name is built before the outcome is known, so it can also serve as the key name in
    // the access-denied error.
    std::string full = name + "\\" + subKey;
    if (rc == ERROR_SUCCESS && usable(result)) {
        auto key = kit::make<RegistryKey>(result, writeAccess, /*systemKey=*/false, /*perfData=*/false);
        key->name = std::move(full);
        return key;
    }
    // Access denied is the only failure that throws; a missing key or any other error returns
    // null.
    if (rc == ERROR_ACCESS_DENIED) Registry::raiseError(rc, full);
    return nullptr;
}

kit::Ref<RegistryKey> RegistryKey::createSubKey(const std::string& subKey) {
    HKEY result = nullptr;
    DWORD disposition = 0;
    // RegCreateKeyExW also opens a key that already exists, so this call succeeds for present and
    // absent subkeys alike.
    LONG rc = RegCreateKeyExW(handle, Utf::toUtf16z(subKey).wide(), 0, nullptr, 0, WriteAccess, nullptr, &result,
                              &disposition);
    if (rc != ERROR_SUCCESS) Registry::raiseError(rc, name + "\\" + subKey);
    if (!usable(result)) return nullptr;
    auto key = kit::make<RegistryKey>(result, /*writable=*/true, /*systemKey=*/false, /*perfData=*/false);
    // An empty subkey names the key itself, so the name is kept without a trailing separator.
    key->name = subKey.empty() ? name : name + "\\" + subKey;
    return key;
}

kit::Ref<RegistryKey> RegistryKey::openOrCreateSubKey(const std::string& subKey, bool writeAccess) {
    if (auto key = openSubKey(subKey, writeAccess)) return key;
    // The created key is always opened with write access, whatever writeAccess asked for.
    return createSubKey(subKey);
}

// The return code is not examined, so this call never raises.
void RegistryKey::deleteSubKey(const std::string& subKey) { RegDeleteKeyW(handle, Utf::toUtf16z(subKey).wide()); }

void RegistryKey::deleteSubKeyTree(const std::string& subKey) {
    {
        // The inner scope ends before the delete below, so the opened subkey's handle is closed by
        // then.
        kit::Ref<RegistryKey> sub = openSubKey(subKey, true);
        if (!sub) throw RegistryException("Cannot delete a subkey tree because the subkey does not exist.");
        if (sub->getSubKeyCount() > 0)
            for (const std::string& child : sub->getSubKeyNames()) sub->deleteSubKeyTree(child);
        sub->close();
    }
    LONG rc = RegDeleteKeyW(handle, Utf::toUtf16z(subKey).wide());
    // The error is raised with an empty key name, so an access-denied message shows ''.
    if (rc != ERROR_SUCCESS) Registry::raiseError(rc, "");
}

void RegistryKey::deleteValue(const std::string& valueName) {
    RegDeleteValueW(handle, Utf::toUtf16z(valueName).wide());
}

uint32_t RegistryKey::getValueKind(const std::string& valueName) {
    DWORD type = REG_NONE;
    // A missing value, or a failed query, reports REG_NONE instead of raising.
    if (RegQueryValueExW(handle, Utf::toUtf16z(valueName).wide(), nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS)
        return REG_NONE;
    return type;
}

int RegistryKey::getSubKeyCount() {
    DWORD n = 0;
    // A failed query reports 0 subkeys; the value count below behaves the same way.
    if (RegQueryInfoKeyW(handle, nullptr, nullptr, nullptr, &n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr) != ERROR_SUCCESS)
        return 0;
    return static_cast<int>(n);
}

int RegistryKey::getValueCount() {
    DWORD n = 0;
    if (RegQueryInfoKeyW(handle, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &n, nullptr, nullptr, nullptr,
                         nullptr) != ERROR_SUCCESS)
        return 0;
    return static_cast<int>(n);
}

std::vector<std::string> RegistryKey::enumerate(bool values) {
    DWORD count = 0, maxKeyLen = 0, maxValueLen = 0;
    if (RegQueryInfoKeyW(handle, nullptr, nullptr, nullptr, &count, &maxKeyLen, nullptr, nullptr, &maxValueLen, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS)
        return {};
    if (values) {
        // For values, the count is replaced by the value count. The key-count query above already
        // fetched maxValueLen.
        count = 0;
        RegQueryInfoKeyW(handle, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                         nullptr, nullptr);
    }
    // The buffer is sized from what the system reports as the longest name,
    // and grows if a name added meanwhile is longer; a name is never cut.
    std::vector<wchar_t> buffer((values ? maxValueLen : maxKeyLen) + 1);
    std::vector<std::string> names(count);
    for (DWORD i = 0; i < count; ++i) {
        for (;;) {
            auto size = static_cast<DWORD>(buffer.size());
            LONG rc = values ? RegEnumValueW(handle, i, buffer.data(), &size, nullptr, nullptr, nullptr, nullptr)
                             : RegEnumKeyExW(handle, i, buffer.data(), &size, nullptr, nullptr, nullptr, nullptr);
            // 32,767 units is the registry's longest value name (key names are shorter).
            if (rc == ERROR_MORE_DATA && buffer.size() < 32768) {
                // Starting from the reported size, the buffer doubles until it reaches 32768
                // units; past that, ERROR_MORE_DATA leaves the name empty.
                buffer.resize(buffer.size() * 2);
                continue;
            }
            // A name that cannot be read (the key changed meanwhile) stays empty.
            if (rc == ERROR_SUCCESS)
                names[i] = Utf::fromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(buffer.data()),
                                                              std::min<size_t>(size, buffer.size())));
            break;
        }
    }
    return names;
}

std::vector<std::string> RegistryKey::getSubKeyNames() { return enumerate(false); }
std::vector<std::string> RegistryKey::getValueNames() { return enumerate(true); }

std::string RegistryKey::getStringValue(const std::string& valueName, const std::string& defaultValue,
                                        bool doNotExpand) {
    auto wname = Utf::toUtf16z(valueName);
    DWORD type = 0, bytes = 0;
    if (RegQueryValueExW(handle, wname.wide(), nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return defaultValue;
    // The stored bytes need not end in a zero unit (or be even in number): read
    // into a buffer with room for a terminator and take only what was stored.
    std::vector<wchar_t> buffer;
    LONG rc;
    do {
        // For 11 stored bytes this allocates 7 units and offers 12 bytes, which keeps one zero
        // unit that the call cannot overwrite.
        buffer.assign(bytes / sizeof(wchar_t) + 2, L'\0');
        bytes = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
        rc = RegQueryValueExW(handle, wname.wide(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes);
    } while (rc == ERROR_MORE_DATA);
    // The type is checked again because the value may have been replaced with another type between
    // the two queries.
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return defaultValue;
    size_t units = std::min<size_t>(bytes / sizeof(wchar_t), buffer.size() - 1);
    size_t n = 0;
    while (n < units && buffer[n]) ++n;
    std::string text = Utf::fromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(buffer.data()), n));
    // Environment references are expanded only for REG_EXPAND_SZ, and only when doNotExpand is
    // false.
    if (type == REG_EXPAND_SZ && !doNotExpand) return Wrapper::expandEnvironmentStrings(text);
    return text;
}

}  // namespace vexa::sys::win32
