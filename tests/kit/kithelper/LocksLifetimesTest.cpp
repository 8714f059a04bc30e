// The weak map and the objects' destruction registrations: what a map
// registers on its keys ends with the map however it ends (support/
// Lifetimes.h), and the code they run while their locks may be held (a
// value's destructor, a destruction listener) may use the same map or object
// from its own thread or another one (support/LockTries.h).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

#include "kit/kithelper/Object.h"
#include "kit/kithelper/Registrations.h"
#include "kit/kithelper/WeakHashMap.h"
#include "support/Lifetimes.h"
#include "support/LockTries.h"

using namespace kit::kithelper;
using qltest::lifetimes::Row;

namespace {

// A value whose destructor runs the test's code.
class Calling : public Object {
public:
    explicit Calling(std::function<void()> f) : f_(std::move(f)) {}
    ~Calling() override {
        if (f_) f_();
    }

private:
    std::function<void()> f_;
};

struct Member {
    Object key;  // never held by a Ref: its count stays 0 while it lives
};

std::vector<qltest::lifetimes::Tally> tallies() {
    return {{"destroy registrations", [] { return static_cast<long long>(destroyRegistrations()); }, nullptr}};
}

}  // namespace

TEST(WeakMapLifetimes, AMapTakesItsRegistrationsWithItHoweverItEnds) {
    static Object staticKey;  // a key no Ref counts, for the program
    Member owner;  // another, inside an object
    const std::vector<Row> rows = {
        {"kit::kithelper::WeakHashMap",
         {
             {"ended while a counted key lives",
              [] {
                  Ref<Object> key = make<Object>();
                  {
                      WeakHashMap map;
                      map.put(key.get(), make<Object>());
                  }
              }},
             {"ended while keys nobody counts live",
              [&owner] {
                  Object local;
                  WeakHashMap map;
                  for (const Object* key : {static_cast<const Object*>(&staticKey), static_cast<const Object*>(&local),
                                            static_cast<const Object*>(&owner.key)})
                      map.put(key, make<Object>());
              }},
             {"its keys removed, then ended",
              [] {
                  Ref<Object> key = make<Object>();
                  WeakHashMap map;
                  map.put(key.get(), make<Object>());
                  map.remove(key.get());
              }},
             {"its key ended first",
              [] {
                  WeakHashMap map;
                  map.put(make<Object>().get(), make<Object>());
              }},
         }},
    };
    EXPECT_EQ(qltest::lifetimes::joined(qltest::lifetimes::leaks(rows, tallies(), [] {})), "");
}

TEST(WeakMapLocks, ValuesAndDestructionListenersMayUseTheirMapOrObject) {
    using qltest::locks::Holder;
    using qltest::locks::Operation;
    // Keys and maps live as long as the tries: the callback uses them.
    static Ref<Object> other = make<Object>();
    const std::vector<Holder> holders = {
        // put() replaces a value: the old one's destructor runs.
        {"WeakHashMap.put",
         [](std::function<void()> callback) {
             auto map = std::make_shared<WeakHashMap>();
             auto key = make<Object>();
             map->put(key.get(), make<Calling>(callback));
             return Holder::Armed{{{"reads", [map, key] { (void)map->get(key.get()), (void)map->size(); }},
                                   {"adds", [map] { map->put(other.get(), make<Object>()); }},
                                   {"removes", [map, key] { map->remove(key.get()); }}},
                                  [map, key] { map->put(key.get(), make<Object>()); }};
         }},
        // remove() lets go of the value.
        {"WeakHashMap.remove",
         [](std::function<void()> callback) {
             auto map = std::make_shared<WeakHashMap>();
             auto key = make<Object>();
             map->put(key.get(), make<Calling>(callback));
             return Holder::Armed{{{"reads", [map, key] { (void)map->get(key.get()), (void)map->size(); }},
                                   {"adds", [map, key] { map->put(key.get(), make<Object>()); }},
                                   {"removes", [map] { map->remove(other.get()); }}},
                                  [map, key] { map->remove(key.get()); }};
         }},
        // A key that dies takes its entry and value out of the map.
        {"WeakHashMap, a key dying",
         [](std::function<void()> callback) {
             auto map = std::make_shared<WeakHashMap>();
             auto key = std::make_shared<Ref<Object>>(make<Object>());
             map->put(key->get(), make<Calling>(callback));
             return Holder::Armed{{{"reads", [map] { (void)map->size(); }},
                                   {"adds", [map] { map->put(other.get(), make<Object>()); }},
                                   {"removes", [map] { map->remove(other.get()); }}},
                                  [key] { *key = nullptr; }};
         }},
        // The map ending lets go of every value.
        {"WeakHashMap, the map ending",
         [](std::function<void()> callback) {
             auto map = std::make_shared<std::unique_ptr<WeakHashMap>>(std::make_unique<WeakHashMap>());
             auto key = make<Object>();
             (*map)->put(key.get(), make<Calling>(callback));
             return Holder::Armed{
                 {{"registers on the key", [key] { WeakHashMap().put(key.get(), make<Object>()); }},
                  {"reads the key's weak reference", [key] { (void)WeakRef<Object>(key.get()).lock(); }}},
                 [map] { map->reset(); }};
         }},
        // An object dying tells its destruction listeners.
        {"Object, destruction listeners",
         [](std::function<void()> callback) {
             struct Told : DestroyListener {
                 explicit Told(std::function<void()> f) : f_(std::move(f)) {}
                 void objectDestroyed(const Object*) noexcept override { f_(); }
                 std::function<void()> f_;
             };
             auto dying = std::make_shared<Ref<Object>>(make<Object>());
             auto listener = make<Told>(callback);
             (*dying)->addDestroyListener(listener.get());
             auto second = make<Told>([] {});
             return Holder::Armed{
                 {{"registers on another object", [second] { other->addDestroyListener(second.get()); }},
                  {"takes a registration off another object", [second] { other->removeDestroyListener(second.get()); }},
                  {"reads a weak reference", [] { (void)WeakRef<Object>(other.get()).lock(); }}},
                 [dying] { *dying = nullptr; }};
         }},
    };
    EXPECT_GT(qltest::locks::tryAll(holders), 0);
}
