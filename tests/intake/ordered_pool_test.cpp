// The pool: results handed back whole and in order, memory bounded by its window, and every
// thread joined whatever happens, a thread that cannot be started and a receiver that throws
// included.
#include "intake/ordered_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace pdrchk::lint {
namespace {

using Pool = OrderedPool<int, int>;

constexpr std::chrono::milliseconds kTick{10};
constexpr unsigned kWorkers = 3;
constexpr int kJobs = 200;

// Starts the first `allowed` threads and then fails as pthread_create does under ulimit -u.
class RationedThreads {
  public:
    explicit RationedThreads(int allowed) : left_(allowed) {}

    Pool::ThreadStart starter() {
        return [this](std::function<void()> body) {
            if (left_ == 0) {
                throw std::system_error(
                    std::make_error_code(std::errc::resource_unavailable_try_again));
            }
            --left_;
            ++started_;
            return std::thread(std::move(body));
        };
    }
    int started() const { return started_; }

  private:
    int left_;
    int started_ = 0;
};

Pool::Steps counting_steps(std::vector<int>& received, std::vector<std::string>& alone) {
    return Pool::Steps{
        [](const Pool::Push& push) {
            for (int job = 0; job < kJobs; ++job) {
                if (!push(job)) {
                    return;
                }
            }
        },
        [](int& job) { return job * 2; },
        [&received](int& result) {
            received.push_back(result);
            return true;
        },
        [] {},
        [&alone](std::string_view why) { alone.emplace_back(why); },
    };
}

std::vector<int> doubled_in_order() {
    std::vector<int> all;
    for (int job = 0; job < kJobs; ++job) {
        all.push_back(job * 2);
    }
    return all;
}

TEST(OrderedPool, HandsBackEveryResultInTheOrderFound) {
    std::vector<int> received;
    std::vector<std::string> alone;
    Pool(kWorkers, true, kTick).run(counting_steps(received, alone));
    EXPECT_EQ(received, doubled_in_order());
    EXPECT_TRUE(alone.empty());
}

// Whichever thread fails to start, those started are joined and the run is made here, once.
TEST(OrderedPool, AThreadThatCannotStartLeavesTheRunToTheCallingThread) {
    for (int allowed = 0; allowed <= static_cast<int>(kWorkers); ++allowed) {
        RationedThreads threads(allowed);
        std::vector<int> received;
        std::vector<std::string> alone;
        Pool(kWorkers, true, kTick, threads.starter()).run(counting_steps(received, alone));
        EXPECT_EQ(threads.started(), allowed);
        EXPECT_EQ(received, doubled_in_order()) << allowed;
        ASSERT_EQ(alone.size(), 1U) << allowed;
        EXPECT_EQ(alone.front(),
                  std::make_error_code(std::errc::resource_unavailable_try_again).message());
    }
}

TEST(OrderedPool, AReceiverThatThrowsHasEveryThreadJoinedFirst) {
    std::vector<int> received;
    std::vector<std::string> alone;
    Pool::Steps steps = counting_steps(received, alone);
    steps.receive = [&received](int& result) {
        if (received.size() == 5) {
            throw std::runtime_error("out of room");
        }
        received.push_back(result);
        return true;
    };
    EXPECT_THROW(Pool(kWorkers, true, kTick).run(steps), std::runtime_error);
    EXPECT_EQ(received.size(), 5U);
}

// While nothing is received, the finder may run at most a window ahead, then waits.
TEST(OrderedPool, TheFinderWaitsWhenTheWindowIsFull) {
    std::mutex mutex;
    std::condition_variable pushed_more;
    int pushed = 0;
    std::atomic<int> received{0};
    int most_ahead = 0;
    constexpr int kWindow = static_cast<int>(Pool::kJobsPerWorker * kWorkers);
    constexpr int kFarAhead = 10 * kWindow;
    // How long the first receipt waits for a finder that is not held back; it waits the whole
    // time only when the window holds the finder back, as it should.
    constexpr std::chrono::milliseconds kGrace{300};
    Pool::Steps steps{
        [&](const Pool::Push& push) {
            for (int job = 0; job < kJobs; ++job) {
                if (!push(job)) {
                    return;
                }
                const std::lock_guard<std::mutex> lock(mutex);
                ++pushed;
                most_ahead = std::max(most_ahead, pushed - received.load());
                pushed_more.notify_all();
            }
        },
        [](int& job) { return job; },
        [&](int& /*result*/) {
            if (received.load() == 0) {
                std::unique_lock<std::mutex> lock(mutex);
                pushed_more.wait_for(lock, kGrace, [&] { return pushed >= kFarAhead; });
            }
            ++received;
            return true;
        },
        [] {},
        [](std::string_view) {},
    };
    Pool(kWorkers, true, kTick).run(steps);
    EXPECT_EQ(received.load(), kJobs);
    EXPECT_LE(most_ahead, kWindow + 1);
}

}  // namespace
}  // namespace pdrchk::lint
