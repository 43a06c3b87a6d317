#pragma once

#include <QThread>
#include <functional>
#include <memory>

namespace orvane {

// A background worker that runs tasks one at a time, in the order they were posted, on its
// own thread at the given priority. Destroying the queue does not wait: tasks already posted
// still run (unless dropped) and the thread ends by itself afterwards, so their owner may go
// away while work is in flight.
class SerialQueue {
public:
    SerialQueue(const QString& name, QThread::Priority priority);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void post(std::function<void()> task);

    // Forgets the tasks that have not started; the running one finishes.
    void dropPending();

    // Blocks until no task is queued or running.
    void waitUntilIdle();

    // Blocks until the workers of every destroyed queue have run their last task and ended.
    static void waitForOrphans();

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace orvane
