// Work done by several threads and handed back on one: a producer thread finds the jobs,
// workers do them, and the calling thread receives each result whole, in the order the jobs
// were found or as they finish. At most a window of jobs is between being found and being
// received, so memory stays bounded however many jobs there are.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace pdrchk::lint {

template <typename Job, typename Result>
class OrderedPool {
  public:
    // Hands a found job on; false when the run is stopping and nothing more is wanted.
    using Push = std::function<bool(Job)>;

    struct Steps {
        std::function<void(const Push&)> produce;  // on its own thread (with one worker: here)
        std::function<Result(Job&)> work;          // on the workers; must not throw
        std::function<bool(Result&)> receive;      // on the calling thread; false stops
        std::function<void()> idle;                // on the calling thread, between results
        // On the calling thread, with the system's reason, when no thread could be started:
        // the whole run then goes on there.
        std::function<void(std::string_view)> alone;
    };

    // Starts a thread running `body`, or throws std::system_error as std::thread does when
    // the system has no thread to give (EAGAIN under ulimit -u).
    using ThreadStart = std::function<std::thread(std::function<void()>)>;

    // At most this many jobs per worker are between being found and being received.
    static constexpr unsigned kJobsPerWorker = 4;

    OrderedPool(unsigned workers, bool in_order, std::chrono::milliseconds tick,
                ThreadStart start_thread = start_std_thread)
        : workers_(workers == 0 ? 1 : workers),
          in_order_(in_order),
          tick_(tick),
          window_(kJobsPerWorker * workers_),
          start_thread_(std::move(start_thread)) {}

    // Every thread started is joined before this returns, also when `receive` throws (the
    // exception then goes on to the caller) or when a thread cannot be started (the run is
    // then made on the calling thread alone, after `alone`).
    void run(const Steps& steps) {
        if (workers_ == 1) {
            run_here(steps);
            return;
        }
        std::vector<std::thread> threads;
        try {
            // The workers first: until the producer runs they only wait, so a failure to start
            // any thread leaves nothing found and nothing done.
            for (unsigned n = 0; n < workers_; ++n) {
                threads.push_back(start_thread_([&] { work_on(steps.work); }));
            }
            threads.push_back(start_thread_([&] { produce_all(steps); }));
        } catch (const std::system_error& error) {
            stop_and_join(threads);
            if (steps.alone) {
                steps.alone(error.code().message());
            }
            run_here(steps);
            return;
        }
        try {
            receive_all(steps);
        } catch (...) {
            stop_and_join(threads);
            throw;
        }
        join(threads);
    }

  private:
    static std::thread start_std_thread(std::function<void()> body) {
        return std::thread(std::move(body));
    }

    void produce_all(const Steps& steps) {
        steps.produce([&](Job job) { return push(std::move(job)); });
        const std::lock_guard<std::mutex> lock(mutex_);
        producing_ = false;
        wake_all();
    }

    void stop_and_join(std::vector<std::thread>& threads) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            wake_all();
        }
        join(threads);
    }

    static void join(std::vector<std::thread>& threads) {
        for (std::thread& thread : threads) {
            thread.join();
        }
    }

    // One worker: each job is done and received on the calling thread as it is found, in
    // that order, with no thread to start and no hand-over between threads.
    void run_here(const Steps& steps) {
        bool going = true;
        steps.produce([&](Job job) {
            if (!going) {
                return false;
            }
            Result result = steps.work(job);
            going = steps.receive(result);
            steps.idle();
            return going;
        });
    }

    bool push(Job job) {
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock, [&] { return stopping_ || issued_ - received_ < window_; });
        if (stopping_) {
            return false;
        }
        jobs_.emplace_back(issued_++, std::move(job));
        job_ready_.notify_one();
        return true;
    }

    void work_on(const std::function<Result(Job&)>& work) {
        for (;;) {
            std::unique_lock<std::mutex> lock(mutex_);
            job_ready_.wait(lock, [&] { return stopping_ || !jobs_.empty() || !producing_; });
            if (stopping_ || jobs_.empty()) {
                return;
            }
            auto [sequence, job] = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            Result result = work(job);
            lock.lock();
            done_.emplace(sequence, std::move(result));
            result_ready_.notify_one();
        }
    }

    void receive_all(const Steps& steps) {
        for (;;) {
            std::unique_lock<std::mutex> lock(mutex_);
            const bool ready = result_ready_.wait_for(
                lock, tick_, [&] { return has_next() || (!producing_ && received_ == issued_); });
            if (!ready) {
                lock.unlock();
                steps.idle();
                continue;
            }
            if (!has_next()) {
                return;  // everything found was received
            }
            auto next = in_order_ ? done_.find(received_) : done_.begin();
            Result result = std::move(next->second);
            done_.erase(next);
            ++received_;
            room_.notify_one();
            lock.unlock();
            if (!steps.receive(result)) {
                lock.lock();
                stopping_ = true;
                wake_all();
                return;
            }
        }
    }

    bool has_next() const { return in_order_ ? done_.count(received_) != 0 : !done_.empty(); }

    void wake_all() {
        room_.notify_all();
        job_ready_.notify_all();
        result_ready_.notify_all();
    }

    const unsigned workers_;
    const bool in_order_;
    const std::chrono::milliseconds tick_;
    const std::size_t window_;
    const ThreadStart start_thread_;
    std::mutex mutex_;
    std::condition_variable room_;
    std::condition_variable job_ready_;
    std::condition_variable result_ready_;
    std::deque<std::pair<std::size_t, Job>> jobs_;
    std::map<std::size_t, Result> done_;
    std::size_t issued_ = 0;
    std::size_t received_ = 0;
    bool producing_ = true;
    bool stopping_ = false;
};

}  // namespace pdrchk::lint
