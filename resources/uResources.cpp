/*
 * Registers the built-in Qt resources on first demand.
 */
#include "resources/uResources.h"

#include <QtCore/QtGlobal>

static void initOnce()
{
    // This macro must expand outside any namespace.
    Q_INIT_RESOURCE(zembrik);
}

void ZembrikInitResources()
{
    static const bool done = (initOnce(), true);
    (void)done;
}
