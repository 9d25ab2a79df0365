// Linked into every test and bench of the configuration tool (see the
// CMakeLists.txt of configtool/tests and bench): a project opened without the
// main window gets its controller objects the way the program's start-up
// gives them.
#include "CManagerController.h"

namespace {

const bool registered = (CManagerController::registerWithProjects(), true);

} // namespace
