#include "workbook/background_job.h"

#include <system_error>
#include <utility>

namespace tavorin {

BackgroundJob::BackgroundJob(std::function<void()> work) : work_(std::move(work)) {}

BackgroundJob::~BackgroundJob() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void BackgroundJob::Start() {
  if (!tried_thread_) {
    // The thread starts with the first run: a job that never runs costs none.
    tried_thread_ = true;
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      // The work runs on the caller's thread.
    }
  }
  if (!thread_.joinable()) {
    try {
      work_();
    } catch (...) {
      error_ = std::current_exception();
    }
    return;
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    busy_ = true;
  }
  changed_.notify_all();
}

void BackgroundJob::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void BackgroundJob::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // A run that has started ends before the thread does: quit_ is looked at only between runs.
    changed_.wait(lock, [this] { return busy_ || quit_; });
    if (quit_ && !busy_) return;
    lock.unlock();
    try {
      work_();
    } catch (...) {
      lock.lock();
      error_ = std::current_exception();
      lock.unlock();
    }
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace tavorin
