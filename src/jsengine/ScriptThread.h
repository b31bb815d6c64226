// The JavaScript engine's own thread: callers on any thread hand it work and wait; the work hands
// the host calls it makes (the script API bodies) back to the caller that waits, so they run on
// the caller's thread under the locks that caller holds.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>

namespace kp {

class TScriptThread {
 public:
  // Starts the thread with a stack of the given size.
  explicit TScriptThread(size_t stackBytes);
  // Ends the thread after the work handed to it before.
  ~TScriptThread();
  TScriptThread(const TScriptThread&) = delete;
  TScriptThread& operator=(const TScriptThread&) = delete;

  // Runs the work on the script thread and returns when it is done, with its exception. While it
  // waits, the calling thread runs the host calls of the work and, every pollMs, poll (when
  // given). Called on the script thread itself, the work runs at once. One caller at a time (or
  // a caller nested in one of its own host calls): the engine's run lock sees to that.
  void Run(const std::function<void()>& work, const std::function<void()>& poll = {},
           int pollMs = 20);
  // Queues the work for the script thread without waiting for it: it runs before work handed
  // in later. Its exception is logged.
  void Post(std::function<void()> work);
  // On the script thread, inside work: runs the call on the thread that waits in Run and
  // returns when it is done, with its exception; work handed in meanwhile (a host call that runs
  // a script) runs here while it waits. Without a waiting caller, the call runs here.
  void CallHost(const std::function<void()>& call);

  bool IsScriptThread() const;

 private:
  struct TTask {
    const std::function<void()>* fn = nullptr;
    std::exception_ptr error;
    bool done = false;
  };
  // A task a caller waits for, or posted work.
  struct TEntry {
    TTask* task = nullptr;
    std::function<void()> posted;
  };
  static void* ThreadMain(void* self);
  void Loop();
  // Runs the task without the lock held, then marks it done.
  void Execute(TTask& task, std::unique_lock<std::mutex>& held);
  // Runs the entry without the lock held.
  void Execute(TEntry& entry, std::unique_lock<std::mutex>& held);

  std::mutex lock_;  // guards the queues, waitingCallers_, stopping_ and every task's done flag
  std::condition_variable wake_;
  std::deque<TEntry> scriptTasks_;  // for the script thread, in the order handed in
  std::deque<TTask*> hostCalls_;    // for the caller that waits
  int waitingCallers_ = 0;
  bool stopping_ = false;
  pthread_t thread_{};
  bool started_ = false;
};

}  // namespace kp
