// Quillory's main function: builds the main window, runs it until it is
// closed, and ends. It takes no command-line options.
#include "kit/kithelper/utils.h"
#include "ql/Quillory/Program.h"

int main() {
    return kit::kithelper::utils::runMain([] { return ql::Quillory::run(); });
}
