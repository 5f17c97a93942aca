/*
 * Debug output stays off because each category starts at warnings.
 */
#include "base/LogCategories.h"

Q_LOGGING_CATEGORY(lcWire, "tevrok.wire", QtWarningMsg)
Q_LOGGING_CATEGORY(lcState, "tevrok.state", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDownload, "tevrok.download", QtWarningMsg)
