/*
 * Tests the registry wrappers against the live HKEY_CURRENT_USER hive. The tests cover creating,
 * enumerating, reading, deleting and closing keys, string values by type, root keys, and the error
 * messages chosen by code. They also cover SpecPath's folder lookups and command parsing. The
 * fixture creates a per-process key in SetUp and removes its whole tree in TearDown. setValue
 * writes values through the raw Win32 call, so reads are tested apart from the wrapper's own
 * writing. The SpecPath test writes to HKEY_LOCAL_MACHINE, so it needs rights there.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>

#include "kit/kithelper/exceptions.h"
#include "vexa/sys/win32/Registry.h"
#include "vexa/sys/win32/SpecPath.h"

using namespace vexa::sys::win32;

namespace {

// Every test works below its own key under HKCU, removed afterwards.
class RegistryTest : public ::testing::Test {
protected:
    // The process id keeps concurrent runs from sharing a key.
    std::string base = "Software\\QuilloryTests\\Registry" + std::to_string(GetCurrentProcessId());
    kit::Ref<RegistryKey> root;
    void SetUp() override { root = Registry::currentUser()->createSubKey(base); }
    void TearDown() override {
        root->close();
        if (auto k = Registry::currentUser()->openSubKey(base, false)) {
            k->close();
            Registry::currentUser()->deleteSubKeyTree(base);
        }
    }
    void setValue(const std::string& name, DWORD type, const std::wstring& data) {
        std::wstring wname(name.begin(), name.end());
        // The size in bytes includes the terminating zero: (length + 1) * 2.
        RegSetValueExW(root->handle, wname.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.c_str()),
                       static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    }
};

}  // namespace

TEST_F(RegistryTest, CreateEnumerateReadDelete) {
    ASSERT_TRUE(root);
    EXPECT_EQ(root->getName(), "HKEY_CURRENT_USER\\" + base);

    std::string longKey(255, 'k');  // the longest key name the registry takes
    root->createSubKey("alpha")->close();
    root->createSubKey(longKey)->close();
    EXPECT_EQ(root->getSubKeyCount(), 2);
    auto names = root->getSubKeyNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", longKey}));

    std::string longValue(600, 'v');  // value names may be far longer than key names
    setValue(longValue, REG_SZ, L"x");
    setValue("plain", REG_SZ, L"hello \x00e9t\x00e9");
    EXPECT_EQ(root->getValueCount(), 2);
    auto values = root->getValueNames();
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<std::string>{"plain", longValue}));
    // The UTF-16 é comes back as the UTF-8 pair C3 A9.
    EXPECT_EQ(root->getStringValue("plain"), "hello \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(root->getValueKind("plain"), static_cast<uint32_t>(REG_SZ));
    // A missing value reports kind 0 instead of raising.
    EXPECT_EQ(root->getValueKind("missing"), 0u);

    root->deleteValue("plain");
    EXPECT_EQ(root->getValueCount(), 1);
    root->deleteSubKey("alpha");
    EXPECT_EQ(root->getSubKeyCount(), 1);
}

TEST_F(RegistryTest, StringValuesByType) {
    DWORD number = 7;
    RegSetValueExW(root->handle, L"number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    SetEnvironmentVariableW(L"QL_REG_TEST", L"expanded");
    setValue("expand", REG_EXPAND_SZ, L"<%QL_REG_TEST%>");
    EXPECT_EQ(root->getStringValue("number", "fallback"), "fallback");
    EXPECT_EQ(root->getStringValue("expand"), "<expanded>");
    EXPECT_EQ(root->getStringValue("expand", "", true), "<%QL_REG_TEST%>");
    EXPECT_EQ(root->getStringValue("missing", "fallback"), "fallback");

    // A stored string without its terminating zero is read as stored.
    const wchar_t raw[] = {L'a', L'b', L'c'};
    // The size is 6 bytes, three wide characters with no zero after them.
    RegSetValueExW(root->handle, L"raw", 0, REG_SZ, reinterpret_cast<const BYTE*>(raw), sizeof raw);
    EXPECT_EQ(root->getStringValue("raw"), "abc");
}

TEST_F(RegistryTest, OpenCloseAndTrees) {
    EXPECT_EQ(root->openSubKey("nothing-here", false), nullptr);

    // An empty name yields a second handle to the same key. Closing it sets handle to null, which
    // is why a second close finds nothing to do.
    auto sameName = root->createSubKey("");
    EXPECT_EQ(sameName->getName(), root->getName());
    sameName->close();
    EXPECT_EQ(sameName->handle, nullptr);
    sameName->close();  // a second close does nothing

    auto rootKey = Registry::currentUser();
    HKEY h = rootKey->handle;
    rootKey->close();
    EXPECT_EQ(rootKey->handle, h);  // roots are never closed

    // The nested path creates the intermediate keys too. deleteSubKeyTree then removes every level
    // below "tree".
    root->createSubKey("tree\\a\\deep")->close();
    root->createSubKey("tree\\b")->close();
    root->deleteSubKeyTree("tree");
    EXPECT_EQ(root->openSubKey("tree", false), nullptr);
    EXPECT_THROW(root->deleteSubKeyTree("tree"), kit::kithelper::RegistryException);
    // Repeated here only to check the message text.
    try {
        root->deleteSubKeyTree("tree");
    } catch (const kit::kithelper::RegistryException& e) {
        EXPECT_EQ(e.msg, "Cannot delete a subkey tree because the subkey does not exist.");
    }
}

TEST_F(RegistryTest, ErrorsRaiseByCode) {
    auto message = [](auto&& call) {
        try {
            call();
        } catch (const kit::kithelper::RegistryException& e) {
            return e.msg;
        }
        return std::string("no exception");
    };
    // Not-found and access-denied have fixed texts, and only access-denied names the key.
    EXPECT_EQ(message([] { Registry::raiseError(ERROR_FILE_NOT_FOUND, "HKEY_USERS\\x"); }),
              "The specified registry key does not exist.");
    EXPECT_EQ(message([] { Registry::raiseError(ERROR_ACCESS_DENIED, "HKEY_USERS\\x"); }),
              "Access to the registry key 'HKEY_USERS\\x' is denied.");
    // Any other code: the system's text for it. Creating below a closed key
    // fails with an invalid handle, which createSubKey raises too.
    auto closed = root->createSubKey("closed");
    closed->close();
    // The system text depends on the language, so it is compared with what raiseError itself
    // gives. "andle" matches either case of the word.
    const std::string invalidHandle = message([&] { closed->createSubKey("child"); });
    EXPECT_EQ(invalidHandle, message([] { Registry::raiseError(ERROR_INVALID_HANDLE, ""); }));
    EXPECT_NE(invalidHandle.find("andle"), std::string::npos) << invalidHandle;
}

TEST(RegistryRoots, NamesAndClassesRootPath) {
    EXPECT_EQ(Registry::classesRoot()->getName(), "HKEY_CLASSES_ROOT");
    EXPECT_EQ(Registry::localMachine()->getName(), "HKEY_LOCAL_MACHINE");
    EXPECT_EQ(Registry::dynData()->getName(), "HKEY_DYN_DATA");
    // The key may not exist on every machine, so it is checked only when present. Its name joins
    // the root name and the path.
    auto key = Registry::classesRoot()->openSubKey("HTTP\\shell\\open\\command", false);
    if (key) {
        EXPECT_EQ(key->getName(), "HKEY_CLASSES_ROOT\\HTTP\\shell\\open\\command");
    }
}

TEST(SpecPath, FoldersAndCommands) {
    std::string appData = SpecPath::getAppDataFolder();
    ASSERT_FALSE(appData.empty());
    DWORD a = GetFileAttributesA(appData.c_str());
    EXPECT_NE(a, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(SpecPath::getShellFolder("No Such Folder Value"), "");

    // A value of the machine-wide table is read from there; one of this
    // process alone, so nothing else sees it.
    const std::string valueName = "QuilloryTest" + std::to_string(GetCurrentProcessId());
    auto folders =
        Registry::localMachine()->createSubKey("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
    const std::wstring wideName(valueName.begin(), valueName.end());
    const wchar_t folder[] = L"C:\\Shared Things";
    ASSERT_EQ(RegSetValueExW(folders->handle, wideName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(folder),
                             sizeof folder),
              ERROR_SUCCESS);
    EXPECT_EQ(SpecPath::getShellFolder(valueName), "C:\\Shared Things");
    folders->deleteValue(valueName);
    // Once the value is deleted, the lookup falls back to the empty string.
    EXPECT_EQ(SpecPath::getShellFolder(valueName), "");

    // The first fixed place wins when the file is there (Wine installs it).
    const char* fixed = "C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE";
    ASSERT_NE(GetFileAttributesA(fixed), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(SpecPath::findBrowserExecutable(), fixed);

    // For a quoted command, the program is the text inside the quotes. With no closing quote, it
    // is everything after the opening quote.
    EXPECT_EQ(SpecPath::commandProgram("\"C:\\Program Files\\b.exe\" -nohome \"%1\""), "C:\\Program Files\\b.exe");
    EXPECT_EQ(SpecPath::commandProgram("\"C:\\unterminated"), "C:\\unterminated");
    EXPECT_EQ(SpecPath::commandProgram("C:\\b.exe %1"), "C:\\b.exe %1");  // fails the existence test as a whole
}
