#include "cli/cli_common.h"

int CmdMake(const QStringList&)
{
    return Failure(QStringLiteral("this command is not available yet"));
}

int CmdTemplate(const QStringList&)
{
    return Failure(QStringLiteral("this command is not available yet"));
}

