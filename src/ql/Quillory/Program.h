// Quillory's run from start to end, as the main function runs it.
#pragma once

#include <functional>
#include <string>

namespace ql::Quillory {

// How the user is told that the program cannot start: `text` in a message box
// (a windowed program has no console).
using StartTeller = std::function<void(const std::string& text)>;
void tellInABox(const std::string& text);

// Sets up the toolkit and COM, builds the main window and runs it until it is
// closed; the exit code. Failures the framework catches in listeners are shown
// in its error dialog. A main window that cannot be built or made (the
// catalog cannot be opened, the system gives no window) is told through
// `tell`, and the run ends with the runtime's report of it and 1.
int run(const StartTeller& tell = tellInABox);

}  // namespace ql::Quillory
