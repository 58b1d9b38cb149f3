#pragma once

#include "DeviceWatch.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Returns once every watch of the Linux suites has read the events of what the test did so
// far, so that a test shows silence by what comes after it, not by a sleep: the system queues a
// watch's events as the call that makes them returns, and a watch of a later file is ready in
// the same pass of the event loop as the others, or in a later one.
inline void letEveryWatchCatchUp()
{
    QTemporaryDir folder;
    const QString later = folder.filePath("later");
    DeviceWatch marker;
    QSignalSpy heard(&marker, &DeviceWatch::nameChanged);
    marker.watch(later, later);
    QVERIFY(QFile(later).open(QIODevice::WriteOnly));
    QTRY_VERIFY(heard.count() > 0);
}
