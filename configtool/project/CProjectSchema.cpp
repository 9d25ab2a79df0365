#include "CProjectSchema.h"
