#pragma once

#include "TestDevice.h"

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

// Reads the device on a thread of its own and stamps each byte as it arrives, so that a test
// can run the window's event loop meanwhile and then see both the bytes and the silences
// between them. The device is this recorder's alone while it lives.
class ArrivalRecorder
{
public:
    using Clock = std::chrono::steady_clock;

    explicit ArrivalRecorder(TestDevice &device);
    ~ArrivalRecorder();

    ArrivalRecorder(const ArrivalRecorder &) = delete;
    ArrivalRecorder &operator=(const ArrivalRecorder &) = delete;

    QByteArray bytes() const;
    // When each byte of bytes() arrived.
    std::vector<Clock::time_point> times() const;

private:
    void record();

    TestDevice &m_device;
    mutable std::mutex m_lock;
    QByteArray m_bytes;
    std::vector<Clock::time_point> m_times;
    std::atomic<bool> m_stop{false};
    std::thread m_reader;
};
