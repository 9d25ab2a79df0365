#pragma once

#include "CPeerLogThrottle.h"

// The log lines an outsider can cause on the client port, each throttled by
// peer address across all of its connections.  One set serves every
// connection of a listener.
struct CClientLogThrottles
{
    CPeerLogThrottle droppedInput;
    CPeerLogThrottle invalidMessage;
    CPeerLogThrottle refusedCommand;
    CPeerLogThrottle refusedLogout;
    CPeerLogThrottle refusedLogin;
    CPeerLogThrottle loginDeadline;
    CPeerLogThrottle displaced;
    CPeerLogThrottle talkative;
};
