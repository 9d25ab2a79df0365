#include "COperationLog.h"

#include <cstring>

namespace {
const char *const kCategoryName = "zyn.ops";
}

Q_LOGGING_CATEGORY(lcOperation, kCategoryName)

bool COperationLog::isOperational(const QMessageLogContext &context)
{
    return context.category && std::strcmp(context.category, kCategoryName) == 0;
}
