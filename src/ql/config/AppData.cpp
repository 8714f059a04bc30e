#include "ql/config/AppData.h"

#include <mutex>

namespace ql::config {

namespace {
std::mutex overrideLock;
std::string& overrideFolder() {
    static std::string folder;
    return folder;
}
}  // namespace

void setAppDataOverride(const std::string& folder) {
    std::lock_guard<std::mutex> g(overrideLock);
    overrideFolder() = folder;
}

std::string getAppDataFolder() {
    {
        std::lock_guard<std::mutex> g(overrideLock);
        if (!overrideFolder().empty()) return overrideFolder();
    }
    return systemAppDataFolder();
}

}  // namespace ql::config
