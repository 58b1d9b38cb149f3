#pragma once

#include <QByteArray>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>

// The monitor's standard output, written by a thread of its own, so that a reader who stops
// reading (a full pipe, a fifo nobody drains) never stops the monitor from reading the line.
// At most `limit` bytes wait; a line beyond that is dropped and counted, and once the output
// moves again a line says how many were lost. A reader who is gone (EPIPE) ends the writing,
// and `closed` is called, on the writer's thread.
class PrintQueue
{
public:
    PrintQueue(int fd, std::size_t limit, std::function<void()> closed);
    // Writes what waits, for at most a second, then gives up on the rest.
    ~PrintQueue();

    PrintQueue(const PrintQueue &) = delete;
    PrintQueue &operator=(const PrintQueue &) = delete;

    // Queues `line` and a line break.
    void print(const QByteArray &line);
    // Waits until every queued line is written, or `timeout` passes; false then.
    bool flush(std::chrono::milliseconds timeout);

    struct State;

private:
    std::shared_ptr<State> m_state;
    std::thread m_writer;
};
