#pragma once

// Intervals of the remote-centre link; tests shorten them.
struct RemoteTiming
{
    int keepAliveMs = 1000;     // idle time before a keep-alive frame
    int writeWaitMs = 5000;     // longest wait for a frame to leave
    int graceMs = 84000;        // after a loss, when the clients are told
};
