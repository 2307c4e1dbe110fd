// Waiting on events in tests: a poll that always ends, and a handshake on
// another thread having blocked. Tests wait on what they need to see, never on
// a fixed time that a loaded machine can outrun.
#pragma once

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace lumeris::test
{
// Polls `ready` until it holds or `timeout` has passed; true when it held.
// Callers fail with a message saying what did not happen.
template <typename Predicate>
bool waitUntil (Predicate ready, std::chrono::milliseconds timeout = std::chrono::seconds (10))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (! ready())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return ready();
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    return true;
}

// The calling thread's kernel id, for threadIsBlocked.
inline pid_t currentThreadId() { return static_cast<pid_t> (::syscall (SYS_gettid)); }

// True while the thread `tid` of this process sleeps in the kernel (a futex,
// a condition variable, a pipe): the scheduler's state "S" or "D".
inline bool threadIsBlocked (pid_t tid)
{
    std::ifstream stat ("/proc/self/task/" + std::to_string (tid) + "/stat");
    std::string text ((std::istreambuf_iterator<char> (stat)), std::istreambuf_iterator<char>());
    // The command name is in parentheses and may hold spaces: the state follows the last one.
    const auto close = text.rfind (')');
    if (close == std::string::npos || close + 2 >= text.size())
        return false;
    const char state = text[close + 2];
    return state == 'S' || state == 'D';
}

// Waits until the thread `tid` blocks (see threadIsBlocked).
inline bool waitUntilBlocked (pid_t tid, std::chrono::milliseconds timeout = std::chrono::seconds (10))
{
    return waitUntil ([tid] { return threadIsBlocked (tid); }, timeout);
}

// Waits until `clock()` reads later than `time`: for checks that two stamps differ.
template <typename Clock, typename Time>
bool waitUntilClockPasses (Clock clock, Time time, std::chrono::milliseconds timeout = std::chrono::seconds (5))
{
    return waitUntil ([&] { return clock() > time; }, timeout);
}
} // namespace lumeris::test
