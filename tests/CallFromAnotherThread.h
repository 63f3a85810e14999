#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace testing_helpers
{
// Runs call on a thread of its own while this thread waits for it without dispatching any
// message. False when the call has not returned after a generous time; that thread is then
// left behind, blocked.
inline bool returnsWhileThisThreadWaits (std::function<void()> call)
{
    std::packaged_task<void()> task (std::move (call));
    auto done = task.get_future();
    std::thread other (std::move (task));

    if (done.wait_for (std::chrono::seconds (60)) != std::future_status::ready)
    {
        other.detach();
        return false;
    }
    other.join();
    done.get();
    return true;
}
} // namespace testing_helpers
