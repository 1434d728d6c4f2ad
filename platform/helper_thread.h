// Threads started to run beside their starter. The scheduler tends to put a thread started (or
// woken) by a busy thread on that thread's own processor, where it waits a whole time slice
// while another processor idles; a helper is therefore started away from the processor its
// starter runs on, whenever the process may run on another one.
#pragma once

#include <functional>
#include <memory>

class HelperThread {
public:
    // Starts `work`, which must not throw, on a new thread. Throws std::system_error when no
    // thread can be had.
    explicit HelperThread(std::function<void()> work);
    // Joins the thread if join() has not.
    ~HelperThread();
    HelperThread(const HelperThread&) = delete;
    HelperThread& operator=(const HelperThread&) = delete;

    // Waits for `work` to return.
    void join();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Runs `here` on the calling thread and `beside` on a helper thread at the same time, and
// returns once both have returned. An exception from either is rethrown once both have
// stopped, `here`'s first. False, with neither run, when no thread can be had.
bool RunSideBySide(const std::function<void()>& here, const std::function<void()>& beside);
