// The browser stand-in for the program's tests: registered for the
// InternetExplorer class while they run, and ended after them.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "support/BrowserStandin.h"
#include "support/WineProcess.h"

namespace qltest {

inline int registerStandin() { return runAndWait(L"\"" + fromUnix(QL_STANDIN_PATH) + L"\" /register"); }

// The server must be left with nothing a running client holds and end by
// itself: a browser reference this process kept fails the suite (and the
// server is ended, since under Wine it shares the test's output pipes). What
// a program the tests ended from outside held is not counted: its test told.
inline void endStandin() {
    DWORD pid = 0;
    EXPECT_EQ(standinObjectsLeft(&pid, StandinObjects::Held), 0)
        << "the browser stand-in still serves objects: a reference was left";
    EXPECT_TRUE(awaitStandinEnd(pid)) << "the browser stand-in was still running 10 s after its last browser";
    runAndWait(L"\"" + fromUnix(QL_STANDIN_PATH) + L"\" /unregister");
}

}  // namespace qltest
