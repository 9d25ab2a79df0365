#pragma once

// Registers the pictures compiled into the client's window library (zoom
// steps, locate arrows, device symbols); a static library's resources are
// only linked in when something asks for them.
void initClientResources();
