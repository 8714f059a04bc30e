/*
 * Keeps a process-wide, mutex-guarded map from each object to a strong reference and a count;
 * change creates the entry on a first add, adjusts the count, and erases the entry when it reaches
 * zero.
 */
#include "forms/internal/com/KeepAlive.h"

#include <map>
#include <mutex>
#include <utility>

namespace forms::internal::com {

namespace {

std::mutex keepAliveLock;
std::map<kit::Object*, std::pair<kit::Ref<kit::Object>, int>> keepAliveMap;

}  // namespace

int KeepAlive::change(int delta, kit::Object* object) {
    kit::Ref<kit::Object> dropped;  // released after the lock: it may be the last reference
    std::lock_guard<std::mutex> g(keepAliveLock);
    auto it = keepAliveMap.find(object);
    if (it != keepAliveMap.end()) {
        // Any delta other than -1 counts as an add.
        int count = it->second.second + (delta == -1 ? -1 : 1);
        if (count == 0) {
            dropped = std::move(it->second.first);
            keepAliveMap.erase(it);
            return 0;
        }
        it->second.second = count;
        return count;
    }
    // A release of an untracked object, or of a null one, changes nothing and gives 0.
    if (delta != 1 || !object) return 0;
    keepAliveMap.emplace(object, std::make_pair(kit::Ref<kit::Object>(object), 1));
    return 1;
}

}  // namespace forms::internal::com
