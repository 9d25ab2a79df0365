/*
 * Tells two logging categories apart by comparing the text of a message's category name, not its
 * address; a message without a category name belongs to neither.
 */
#include "COperationLog.h"

#include <cstring>

namespace {
const char *const kCategoryName = "zyn.ops";
const char *const kOutsiderCategoryName = "zyn.outsider";
}

Q_LOGGING_CATEGORY(lcOperation, kCategoryName)
Q_LOGGING_CATEGORY(lcOutsider, kOutsiderCategoryName)

bool COperationLog::isOutsider(const QMessageLogContext &context)
{
    return context.category && std::strcmp(context.category, kOutsiderCategoryName) == 0;
}

bool COperationLog::isOperational(const QMessageLogContext &context)
{
    return context.category && std::strcmp(context.category, kCategoryName) == 0;
}
