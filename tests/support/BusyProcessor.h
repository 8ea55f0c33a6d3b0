// A processor kept busy on purpose, for the tests that must tell a machine
// too busy to run a program from a program slow on its own: a thread of the
// test's that spins on one processor, beside which a program started there
// at a lower priority (nice) is ready to run far longer than it runs.
#pragma once

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <thread>

namespace murlo_test {

// The first processor this process may run on; -1 when it cannot tell.
inline int FirstProcessor() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set)) return cpu;
    }
    return -1;
}

// Keeps processor `cpu` busy until it goes, at the priority the test runs at.
class BusyProcessor {
public:
    explicit BusyProcessor(int cpu)
        : spinner_([this, cpu] {
              cpu_set_t set;
              CPU_ZERO(&set);
              CPU_SET(cpu, &set);
              pinned_ = cpu >= 0 && pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
              started_ = true;
              while (!stop_) {
              }
          }) {
        while (!started_) std::this_thread::yield();
    }
    ~BusyProcessor() {
        stop_ = true;
        spinner_.join();
    }
    BusyProcessor(const BusyProcessor&) = delete;
    BusyProcessor& operator=(const BusyProcessor&) = delete;
    // False when the thread could not be put on the processor.
    bool pinned() const { return pinned_; }

private:
    std::atomic<bool> stop_{false}, started_{false}, pinned_{false};
    std::thread spinner_;
};

}  // namespace murlo_test
