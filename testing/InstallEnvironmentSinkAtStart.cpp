// Compiled only into the test builds of the programs (see zyn_program): the
// environment sink is in place before main() shows any box.
#include "CEnvironmentMessageSink.h"

namespace {

const bool sinkInstalled = CEnvironmentMessageSink::install();

} // namespace
