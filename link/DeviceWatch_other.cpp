/*
 * Builds a watch whose calls do nothing and that emits no signal.
 */
#include "DeviceWatch.h"

struct DeviceWatch::System
{};

DeviceWatch::DeviceWatch(QObject *parent)
    : QObject(parent)
{}

DeviceWatch::~DeviceWatch() = default;

void DeviceWatch::watch(const QString &, const QString &) {}

void DeviceWatch::stop() {}
