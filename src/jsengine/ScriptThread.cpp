/*
 * Runs queued work on one dedicated thread and lets that work call back into the thread that waits
 * for it. Both directions share one lock and one condition variable: the waiter in Run serves host
 * calls and the waiter in CallHost serves script entries, so the two can nest in each other. Work
 * and calls run with the lock released, while the queues and done flags change with it held.
 */
#include "jsengine/ScriptThread.h"

#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"

#include <chrono>
#include <stdexcept>

namespace kp {

TScriptThread::TScriptThread(size_t stackBytes) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, stackBytes);
  started_ = pthread_create(&thread_, &attributes, &TScriptThread::ThreadMain, this) == 0;
  pthread_attr_destroy(&attributes);
  if (!started_) throw std::runtime_error("The script thread could not be started.");
}

TScriptThread::~TScriptThread() {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Loop returns only when its queue is empty, so entries queued before the stop still run before
  // the join ends.
  if (started_) pthread_join(thread_, nullptr);
}

bool TScriptThread::IsScriptThread() const {
  return started_ && pthread_equal(pthread_self(), thread_);
}

void* TScriptThread::ThreadMain(void* self) {
  static_cast<TScriptThread*>(self)->Loop();
  return nullptr;
}

void TScriptThread::Execute(TTask& task, std::unique_lock<std::mutex>& held) {
  held.unlock();
  try {
    (*task.fn)();
  } catch (...) {
    task.error = std::current_exception();
  }
  // The task lives on the waiter's stack and may be gone once the waiter sees the flag, so the
  // flag is set and signalled before the lock is released.
  held.lock();
  task.done = true;
  wake_.notify_all();
}

void TScriptThread::Execute(TEntry& entry, std::unique_lock<std::mutex>& held) {
  if (entry.task) {
    Execute(*entry.task, held);
    return;
  }
  held.unlock();
  try {
    entry.posted();
  } catch (...) {
    AddToLog(QStringLiteral("Script thread: ") + CurrentExceptionMessage(), lmtError);
  }
  held.lock();
}

void TScriptThread::Loop() {
  std::unique_lock<std::mutex> held(lock_);
  for (;;) {
    wake_.wait(held, [this] { return stopping_ || !scriptTasks_.empty(); });
    if (scriptTasks_.empty()) return;
    TEntry entry = std::move(scriptTasks_.front());
    scriptTasks_.pop_front();
    Execute(entry, held);
  }
}

void TScriptThread::Post(std::function<void()> work) {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    scriptTasks_.push_back({nullptr, std::move(work)});
  }
  wake_.notify_all();
}

void TScriptThread::Run(const std::function<void()>& work, const std::function<void()>& poll,
                        int pollMs) {
  // Queuing here would make the script thread wait for itself.
  if (IsScriptThread()) {
    work();
    return;
  }
  TTask task;
  task.fn = &work;
  std::unique_lock<std::mutex> held(lock_);
  scriptTasks_.push_back({&task, {}});
  ++waitingCallers_;
  wake_.notify_all();
  const auto interval = std::chrono::milliseconds(pollMs);
  auto nextPoll = std::chrono::steady_clock::now() + interval;
  while (!task.done) {
    if (!hostCalls_.empty()) {
      TTask* call = hostCalls_.front();
      hostCalls_.pop_front();
      Execute(*call, held);
      continue;
    }
    if (!poll) {
      wake_.wait(held);
      continue;
    }
    if (std::chrono::steady_clock::now() >= nextPoll) {
      held.unlock();
      poll();
      held.lock();
      // Counted from the end of poll, so a slow poll is not followed by a burst of overdue ones.
      nextPoll = std::chrono::steady_clock::now() + interval;
      continue;
    }
    wake_.wait_until(held, nextPoll);
  }
  --waitingCallers_;
  held.unlock();
  if (task.error) std::rethrow_exception(task.error);
}

void TScriptThread::CallHost(const std::function<void()>& call) {
  std::unique_lock<std::mutex> held(lock_);
  if (waitingCallers_ == 0 || !IsScriptThread()) {
    held.unlock();
    call();
    return;
  }
  TTask task;
  task.fn = &call;
  hostCalls_.push_back(&task);
  wake_.notify_all();
  while (!task.done) {
    // The host call may itself call Run. Its entry can only be taken by this thread, so without
    // serving the queue here both threads would wait for each other.
    if (!scriptTasks_.empty()) {
      TEntry nested = std::move(scriptTasks_.front());
      scriptTasks_.pop_front();
      Execute(nested, held);
      continue;
    }
    wake_.wait(held);
  }
  held.unlock();
  if (task.error) std::rethrow_exception(task.error);
}

}  // namespace kp
