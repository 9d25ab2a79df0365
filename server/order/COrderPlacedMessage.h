#pragma once

#include "COrderedMessage.h"

// A message at the place its link's count gave it.
struct COrderPlacedMessage
{
    COrderedMessage message;
    qint64 position = 0;
};
