// The counting behind the resource managers, without a device: descriptors
// are plain values and resources plain objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit/kithelper/exceptions.h"
#include "kitx/ui/resource/RefCountTable.h"

using kit::kithelper::Object;
using kit::kithelper::Ref;
using kitx::ui::resource::DeviceResourceDescriptor;
using kitx::ui::resource::RefCountTable;

namespace {

// A descriptor equal to any other of the same name.
class Named : public DeviceResourceDescriptor {
public:
    // Descriptors equal by name alone. The table must match them by value, because each call to
    // named makes a new object.
    explicit Named(std::string n) : name(std::move(n)) {}
    Ref<Object> createResource(kit::graphics::Device*) override { return kit::make<Object>(); }
    void destroyResource(const Ref<Object>&) override {}
    // Returns false for any object that is not a Named, so a Named never equals a different
    // descriptor type.
    bool opEquals(const Object* o) const override {
        auto* n = dynamic_cast<const Named*>(o);
        return n && n->name == name;
    }
    // The hash is derived from the name only, so descriptors that opEquals treats as equal also
    // hash equal.
    uint32_t toHash() const override { return static_cast<uint32_t>(std::hash<std::string>()(name)); }
    std::string name;
};

// A new descriptor on every call, so every lookup below uses a different object from the one
// stored.
Ref<DeviceResourceDescriptor> named(const std::string& n) { return kit::make<Named>(n); }

struct Fixture : ::testing::Test {
    std::vector<std::string> released;
    int made = 0;
    // Counts calls, so the tests can tell a shared resource from a freshly made one.
    RefCountTable::Allocate allocate = [this](const Ref<DeviceResourceDescriptor>&) {
        made++;
        return kit::make<Object>();
    };
    // Records the name of each descriptor whose resource is given back, in order.
    RefCountTable::Deallocate deallocate = [this](const Ref<Object>&, const Ref<DeviceResourceDescriptor>& d) {
        released.push_back(static_cast<Named&>(*d).name);
    };
};

}  // namespace

// Two acquires of "a": the first allocates, the second finds the entry. made stays 1 and the count
// becomes 2.
TEST_F(Fixture, EqualDescriptorsShareOneResourceUntilTheLastRelease) {
    RefCountTable table;
    Ref<Object> first = table.acquire(named("a"), allocate);
    Ref<Object> second = table.acquire(named("a"), allocate);
    EXPECT_EQ(first, second);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(table.countOf(named("a")), 2);

    // The count goes from 2 to 1. Nothing is deallocated and the entry still maps to the same
    // object.
    table.release(named("a"), deallocate);
    EXPECT_TRUE(released.empty());
    EXPECT_EQ(table.find(named("a")), first);
    // The count goes from 1 to 0. The resource is deallocated once and the entry is removed.
    table.release(named("a"), deallocate);
    EXPECT_EQ(released, std::vector<std::string>{"a"});
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.find(named("a")), nullptr);

    // Not held (any more): ignored.
    table.release(named("a"), deallocate);
    // Releasing a name that is not held calls no deallocate and raises nothing.
    table.release(named("never"), deallocate);
    EXPECT_EQ(released.size(), 1u);
}

// An allocation that throws leaves no entry behind, neither the resource nor a count.
TEST_F(Fixture, AFailingAllocationStoresNothing) {
    RefCountTable table;
    EXPECT_THROW((void)table.acquire(named("bad"),
                                     [](const Ref<DeviceResourceDescriptor>&) -> Ref<Object> {
                                         throw kit::kithelper::IllegalStateException("no");
                                     }),
                 kit::kithelper::IllegalStateException);
    // A later acquire of the same name then starts over at count 1, not 2.
    EXPECT_EQ(table.size(), 0u);
    (void)table.acquire(named("bad"), allocate);
    EXPECT_EQ(table.countOf(named("bad")), 1);
}

// The acquires below leave three entries: a at 1, b at 2 and c at 1. releaseAll deallocates each
// entry once, whatever its count.
TEST_F(Fixture, ReleasingEverythingReleasesEachEntryOnceAndRaisesTheFirstFailure) {
    RefCountTable table;
    for (const char* n : {"a", "b", "c"}) (void)table.acquire(named(n), allocate);
    (void)table.acquire(named("b"), allocate);  // count 2: still released once

    int attempts = 0;
    std::string raised;
    try {
        // Every deallocation throws, yet all three entries are still attempted. Only the first
        // exception is raised afterward.
        table.releaseAll([&](const Ref<Object>&, const Ref<DeviceResourceDescriptor>& d) {
            attempts++;
            released.push_back(static_cast<Named&>(*d).name);
            throw kit::kithelper::IllegalStateException("failed " + std::to_string(attempts));
        });
    } catch (const kit::kithelper::IllegalStateException& e) {
        raised = e.msg;
    }
    EXPECT_EQ(attempts, 3);
    EXPECT_EQ(raised, "failed 1");
    EXPECT_EQ(table.size(), 0u);
    // Entries are released in the table's own order, so the names are sorted before comparing.
    std::sort(released.begin(), released.end());
    EXPECT_EQ(released, (std::vector<std::string>{"a", "b", "c"}));
}
