#include "Protocol/PProtocolFactory.h"

#include "Protocol/PFileProtocol.h"
#include "Protocol/PKA24Protocol.h"
#include "Protocol/PVKDProtocol.h"

PProtocolFactory::PProtocolFactory() = default;

PProtocolFactory::~PProtocolFactory() = default;

PProtocol *PProtocolFactory::getProtocol(const QString &key)
{
    // Processors and every amplifier family speak the processor language;
    // only the loudspeaker arrays have their own.
    if (key.startsWith(QLatin1String("Vantor")) || key.startsWith(QLatin1String("KOR")))
        return new PVKDProtocol;
    if (key.startsWith(QLatin1String("KA24")))
        return new PKA24Protocol;
    if (key.startsWith(QLatin1String("DV")) || key.startsWith(QLatin1String("VT")))
        return new PVKDProtocol;
    if (key == QLatin1String("File"))
        return new PFileProtocol;
    return nullptr;
}
