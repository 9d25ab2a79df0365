#pragma once

#include <functional>

// Handles this thread's events, waiting at most milliseconds for the first
// to come, for the wait loops of tests and fake peers.  Their loops once
// called QCoreApplication::processEvents with a time limit, which never
// waits (it returns as soon as nothing is pending), so each loop spun on a
// full core and starved the programs it waited for on a small machine.
void awaitEvents(int milliseconds);

// Handles events for that long.
void awaitEventsFor(int milliseconds);

// Handles events until done() holds or timeoutMs have passed; whether it holds.
bool awaitCondition(const std::function<bool()> &done, int timeoutMs);
