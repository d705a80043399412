#pragma once

#include <QByteArray>
#include <QtGlobal>

// How long a test waits for a state it expects, in milliseconds. A wait ends as
// soon as the state is reached, so this only bounds a failure. Slow builds
// (sanitizers, a loaded machine) stretch every wait at once through
// VANTOR_TEST_PATIENCE, a factor (default 1).
inline int patience(int baseMs = 10000)
{
    static const double factor = [] {
        bool ok = false;
        const double value = qEnvironmentVariable("VANTOR_TEST_PATIENCE").toDouble(&ok);
        return ok && value > 0 ? value : 1.0;
    }();
    return qMax(1, int(baseMs * factor));
}
