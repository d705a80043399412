/*
 * Maps each SimFault to a lower-case name and back through one table, FaultNames, so that naming,
 * parsing and listing always agree and a new fault needs only a new row.
 */
#include "SimFaults.h"

namespace {
struct FaultName
{
    SimFault fault;
    const char *name;
};

constexpr FaultName FaultNames[] = {
    {SimFault::None, "none"},       {SimFault::Silent, "silent"},   {SimFault::Nak, "nak"},
    {SimFault::NakBusy, "nakbusy"}, {SimFault::Close, "close"},     {SimFault::Reset, "reset"},
    {SimFault::Refuse, "refuse"},   {SimFault::Slow, "slow"},       {SimFault::Split, "split"},
    {SimFault::Merge, "merge"},     {SimFault::Garbage, "garbage"},
};
} // namespace

QString simFaultName(SimFault fault)
{
    for (const FaultName &entry : FaultNames) {
        if (entry.fault == fault)
            return QString::fromLatin1(entry.name);
    }
    // A fault with no row in the table gives an empty string.
    return QString();
}

bool simFaultFromName(const QString &name, SimFault *fault)
{
    for (const FaultName &entry : FaultNames) {
        // Case is ignored, so "NakBusy" parses as NakBusy; on no match *fault is left untouched
        // and false is returned.
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0) {
            *fault = entry.fault;
            return true;
        }
    }
    return false;
}

QStringList simFaultNames()
{
    QStringList names;
    for (const FaultName &entry : FaultNames)
        names.append(QString::fromLatin1(entry.name));
    return names;
}
