// Replaces one entry of this program's import table for the life of the
// object: calls of the program into a system DLL go through that table, so a
// test can play a system without some resource or count the calls it makes.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstring>

namespace kit_test {

class ImportSwap {
public:
    ImportSwap(const char* dll, const char* name, void* replacement) {
        // The tables are read byte by byte: a linker need not align them as
        // the structure types would have it.
        BYTE* const base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
        const auto dos = at<IMAGE_DOS_HEADER>(base);
        const auto nt = at<IMAGE_NT_HEADERS>(base + dos.e_lfanew);
        const IMAGE_DATA_DIRECTORY imports = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        for (BYTE* entry = base + imports.VirtualAddress;; entry += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
            const auto d = at<IMAGE_IMPORT_DESCRIPTOR>(entry);
            if (!d.Name) break;
            if (_stricmp(reinterpret_cast<const char*>(base + d.Name), dll) != 0) continue;
            for (size_t i = 0;; ++i) {
                const auto byName = at<ULONGLONG>(base + d.OriginalFirstThunk + i * sizeof(ULONGLONG));
                if (!byName) break;
                if (IMAGE_SNAP_BY_ORDINAL64(byName)) continue;
                const char* entryName =
                    reinterpret_cast<const char*>(base + byName + offsetof(IMAGE_IMPORT_BY_NAME, Name));
                if (std::strcmp(entryName, name) == 0) {
                    slot_ = base + d.FirstThunk + i * sizeof(ULONGLONG);
                    original_ = write(replacement);
                    return;
                }
            }
        }
    }
    ~ImportSwap() {
        if (slot_) write(original_);
    }
    ImportSwap(const ImportSwap&) = delete;
    ImportSwap& operator=(const ImportSwap&) = delete;
    bool found() const { return slot_ != nullptr; }
    void* original() const { return original_; }

private:
    template <class T>
    static T at(const BYTE* p) {
        T value;
        std::memcpy(&value, p, sizeof value);
        return value;
    }
    void* write(void* value) {
        DWORD old = 0;
        VirtualProtect(slot_, sizeof(void*), PAGE_READWRITE, &old);
        void* previous = at<void*>(slot_);
        std::memcpy(slot_, &value, sizeof value);
        VirtualProtect(slot_, sizeof(void*), old, &old);
        return previous;
    }
    BYTE* slot_ = nullptr;
    void* original_ = nullptr;
};

}  // namespace kit_test
