// Work done on a thread of its own while the caller goes on, one run at a time: the zip writer
// deflates the pieces of a part this way, the zip reader inflates the next piece of a part.
//
// Start runs the work once; Wait waits for the end of that run and throws what it threw. Between
// Start and Wait everything the work uses belongs to it, afterwards to the caller again (the
// mutex makes the work's writes visible). The thread starts with the first run; where none can
// be started, Start runs the work on the caller's thread.
#ifndef TAVORIN_WORKBOOK_BACKGROUND_JOB_H_
#define TAVORIN_WORKBOOK_BACKGROUND_JOB_H_

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace tavorin {

class BackgroundJob {
 public:
  explicit BackgroundJob(std::function<void()> work);
  // Waits for a run that has started.
  ~BackgroundJob();
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;

  // Runs the work once; the run before must have been waited for.
  void Start();
  // Waits for the run that Start began, if any; throws what the work threw.
  void Wait();

 private:
  void Run();

  std::function<void()> work_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool busy_ = false;
  bool quit_ = false;
  std::exception_ptr error_;
  bool tried_thread_ = false;
  std::thread thread_;
};

}  // namespace tavorin

#endif  // TAVORIN_WORKBOOK_BACKGROUND_JOB_H_
