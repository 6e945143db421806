#include "cli/cli_common.h"

int CmdQrEncode(const QStringList&)
{
    return Failure(QStringLiteral("this command is not available yet"));
}

int CmdRecordQr(const QStringList&)
{
    return Failure(QStringLiteral("this command is not available yet"));
}

