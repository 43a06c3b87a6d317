/*
 * Runs each queue's tasks on a thread of its own that shares a State with the queue. post appends
 * under the mutex and wakes the thread, which takes one task at a time, runs it with the lock
 * released, and signals idle once the deque is empty and nothing runs. The destructor only marks
 * the state closing and counts the thread in a process-wide orphan tally. The thread then drains
 * what is left and takes itself off the tally, which waitForOrphans blocks on.
 */
#include "session/SerialQueue.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace orvane {

namespace {

// Workers whose queue is gone but which still have tasks to finish.
struct Orphans {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
};

Orphans& orphans() {
    static Orphans instance;
    return instance;
}

} // namespace

struct SerialQueue::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::function<void()>> tasks;
    bool running = false;
    bool closing = false;

    void work() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return closing || !tasks.empty(); });
            // Closing is looked at only once the deque is empty, so a closing queue still runs
            // every task posted before it.
            if (tasks.empty()) {
                lock.unlock();
                // Closing, and nothing left to do.
                std::lock_guard orphanLock(orphans().mutex);
                // Pairs with the increment in the destructor, which comes before closing is set,
                // so the tally never drops below zero.
                --orphans().running;
                orphans().ended.notify_all();
                return;
            }
            auto task = std::move(tasks.front());
            tasks.pop_front();
            // Set before unlocking, so waitUntilIdle, which already sees an empty deque, keeps
            // waiting for this task.
            running = true;
            lock.unlock();
            task();
            task = nullptr; // release what the task captured before reporting idle
            lock.lock();
            running = false;
            // Idle is announced only when no task remains; with more queued, the loop simply takes
            // the next.
            if (tasks.empty()) {
                idle.notify_all();
            }
        }
    }
};

SerialQueue::SerialQueue(const QString& name, QThread::Priority priority)
    : state_(std::make_shared<State>()) {
    // The thread owns the state with the queue, so it can outlive the queue and finish.
    QThread* thread = QThread::create([state = state_] { state->work(); });
    thread->setObjectName(name);
    // The thread deletes itself once work returns, so nothing has to join it.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(priority);
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard orphanLock(orphans().mutex);
        ++orphans().running;
    }
    {
        std::lock_guard lock(state_->mutex);
        state_->closing = true;
    }
    state_->wake.notify_all();
}

void SerialQueue::post(std::function<void()> task) {
    {
        std::lock_guard lock(state_->mutex);
        state_->tasks.push_back(std::move(task));
    }
    state_->wake.notify_one();
}

void SerialQueue::dropPending() {
    // The dropped tasks are destroyed when this function returns, after the mutex is released, so
    // what they captured is released without holding the lock.
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(state_->mutex);
        dropped.swap(state_->tasks);
        // With a task running, the worker announces idle when that task finishes.
        if (!state_->running) {
            state_->idle.notify_all();
        }
    }
}

void SerialQueue::waitUntilIdle() {
    std::unique_lock lock(state_->mutex);
    state_->idle.wait(lock, [&] { return state_->tasks.empty() && !state_->running; });
}

void SerialQueue::waitForOrphans() {
    std::unique_lock lock(orphans().mutex);
    orphans().ended.wait(lock, [] { return orphans().running == 0; });
}

} // namespace orvane
