#include "cli/cli_common.h"

int CmdQrDecode(const QStringList&)
{
    return Failure(QStringLiteral("this command is not available yet"));
}

int CmdRegister(const QStringList&)
{
    return Failure(QStringLiteral("this command is not available yet"));
}

int CmdReadScreenshot(const QStringList&)
{
    return Failure(QStringLiteral("this command is not available yet"));
}

