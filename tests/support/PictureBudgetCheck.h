#pragma once

#include "Widgets/WImageBudget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QtTest>

// After a test: deletes what was left for later, puts the picture budget's
// limit back and checks that every picture gave its decode back when it went.
inline void verifyPicturesGivenBack()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    WImageBudget::instance()->setLimitBytes(WImageBudget::DefaultLimitBytes);
    QCOMPARE(WImageBudget::instance()->usedBytes(), qint64(0));
}
