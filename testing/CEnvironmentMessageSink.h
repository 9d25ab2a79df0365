#pragma once

// Test-only: with the environment variable ZYN_MESSAGE_SINK naming a file,
// every message box appends itself to that file as one JSON line and is
// answered with its default button.  The programs a test starts are built
// with this installed before main(); the shipped programs never read the
// variable, so nothing in a site's environment can silence an alarm program.
class CEnvironmentMessageSink
{
public:
    static const char *variableName();
    // Installs the handler when the variable is set; true if it did.
    static bool install();
};
