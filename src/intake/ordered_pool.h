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
    };

    OrderedPool(unsigned workers, bool in_order, std::chrono::milliseconds tick)
        : workers_(workers == 0 ? 1 : workers),
          in_order_(in_order),
          tick_(tick),
          window_(kJobsPerWorker * workers_) {}

    void run(const Steps& steps) {
        if (workers_ == 1) {
            run_here(steps);
            return;
        }
        std::thread producer([&] {
            steps.produce([&](Job job) { return push(std::move(job)); });
            const std::lock_guard<std::mutex> lock(mutex_);
            producing_ = false;
            wake_all();
        });
        std::vector<std::thread> workers;
        for (unsigned n = 0; n < workers_; ++n) {
            workers.emplace_back([&] { work_on(steps.work); });
        }
        receive_all(steps);
        for (std::thread& worker : workers) {
            worker.join();
        }
        producer.join();
    }

  private:
    static constexpr unsigned kJobsPerWorker = 4;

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
