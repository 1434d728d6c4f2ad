#include "platform/helper_thread.h"

#include <pthread.h>
#include <sched.h>

#include <cerrno>
#include <exception>
#include <system_error>

struct HelperThread::State {
    std::function<void()> work;
    pthread_t thread{};
    bool joined = false;
};

namespace {

void* RunWork(void* state) {
    static_cast<std::function<void()>*>(state)->operator()();
    return nullptr;
}

#if defined(__linux__)
// Every processor the caller may run on except the one it runs on now; false when that leaves
// none or the processors cannot be told.
bool ProcessorsBesideCaller(cpu_set_t& set) {
    CPU_ZERO(&set);
    const int current = sched_getcpu();
    if (current < 0 || current >= CPU_SETSIZE) return false;
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return false;
    if (!CPU_ISSET(current, &set) || CPU_COUNT(&set) < 2) return false;
    CPU_CLR(current, &set);
    return true;
}
#endif

}  // namespace

HelperThread::HelperThread(std::function<void()> work) : state_(std::make_unique<State>()) {
    state_->work = std::move(work);
    pthread_attr_t attributes;
    int error = pthread_attr_init(&attributes);
    if (error == 0) {
#if defined(__linux__)
        cpu_set_t beside;
        if (ProcessorsBesideCaller(beside)) pthread_attr_setaffinity_np(&attributes, sizeof(beside), &beside);
#endif
        error = pthread_create(&state_->thread, &attributes, RunWork, &state_->work);
        pthread_attr_destroy(&attributes);
        // A placement the system refuses is no reason to go without the thread.
        if (error == EINVAL) error = pthread_create(&state_->thread, nullptr, RunWork, &state_->work);
    }
    if (error != 0) throw std::system_error(error, std::generic_category(), "cannot start a helper thread");
}

HelperThread::~HelperThread() { join(); }

void HelperThread::join() {
    if (state_->joined) return;
    pthread_join(state_->thread, nullptr);
    state_->joined = true;
}

bool RunSideBySide(const std::function<void()>& here, const std::function<void()>& beside) {
    std::exception_ptr besideFailure;
    std::exception_ptr hereFailure;
    try {
        HelperThread helper([&] {
            try {
                beside();
            } catch (...) {
                besideFailure = std::current_exception();
            }
        });
        try {
            here();
        } catch (...) {
            hereFailure = std::current_exception();
        }
        helper.join();
    } catch (const std::system_error&) {
        return false;  // the helper could not be started, so nothing ran
    }
    if (hereFailure) std::rethrow_exception(hereFailure);
    if (besideFailure) std::rethrow_exception(besideFailure);
    return true;
}
