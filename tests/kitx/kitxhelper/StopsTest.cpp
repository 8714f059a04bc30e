// Members that are declared but not implemented end the process with the
// missing-implementation report. Each case runs in a child process.
#include <gtest/gtest.h>

#include "../../kit/kithelper/ChildProcess.h"
#include "TestObjects.h"

using namespace collection_test;
using ql_test::ChildProcess;

namespace {

// One scenario per kind of stop: a plain stop, a stop reached through a text
// variant, a stop in a constructor, the stop of a shared empty object.
const ql_test::Scenarios scenarios = {
    {"arraylist-addall",
     [] {
         make<ArrayList>()->addAll(make<HashSet>());
         return 0;
     }},
    {"arraylist-text",
     [] {
         make<ArrayList>()->toString();
         return 0;
     }},
    {"arraylist-iterator-remove",
     [] {
         auto l = make<ArrayList>();
         l->add(num(1));
         Ref<Iterator> it = l->iterator();
         it->next();
         it->remove();
         return 0;
     }},
    {"vector-contains-string",
     [] {
         make<Vector>()->containsString("a");
         return 0;
     }},
    {"stack-push",
     [] {
         make<Stack>()->push(num(1));
         return 0;
     }},
    {"linkedlist-iterator",
     [] {
         make<LinkedList>()->iterator();
         return 0;
     }},
    {"hashtable-remove",
     [] {
         make<Hashtable>()->removeString("a");
         return 0;
     }},
    {"identityhashmap",
     [] {
         make<IdentityHashMap>();
         return 0;
     }},
    {"emptyset-isempty",
     [] {
         Collections::getEmptySet()->isEmpty();
         return 0;
     }},
    {"emptyset-size", [] { return Collections::getEmptySet()->size(); }},
    {"emptyset-iterator",
     [] {
         Collections::getEmptySet()->iterator();
         return 0;
     }},
    {"emptymap-get",
     [] {
         Collections::getEmptyMap()->get(num(1));
         return 0;
     }},
    {"treemap-entry-value",
     [] {
         auto m = make<TreeMap>();
         m->put(num(1), num(2));
         return m->toHash() == 0u ? 0 : 2;
     }},
    {"unmodifiable-set",
     [] {
         Collections::makeUnmodifiableSet(make<HashSet>());
         return 0;
     }},
};

TEST(Stops, EndTheProcessWithTheReport) {
    for (const auto& [name, run] : scenarios) {
        SCOPED_TRACE(name);
        ql_test::ChildResult r = ChildProcess::run(name);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("implementation missing in file "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Collection.cpp line "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("exiting ..."), std::string::npos) << r.err;
    }
}

}  // namespace

int main(int argc, char** argv) { return ChildProcess::main(argc, argv, scenarios); }
