#pragma once

#include <functional>
#include <future>
#include <memory>
#include <utility>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace tavelin::qt {

inline bool on_main_thread() {
  return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Hands `work` to the event loop and returns at once.
inline void post_to_main_thread(std::function<void()> work) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

// Runs `work` on the event loop and waits for its result; on the event loop itself it runs at
// once. The event loop never waits for another thread, so this cannot deadlock as long as the
// caller holds none of the program's locks.
template <class Work>
auto run_on_main_thread(Work work) -> decltype(work()) {
  if (on_main_thread()) return work();
  auto task = std::make_shared<std::packaged_task<decltype(work())()>>(std::move(work));
  auto result = task->get_future();
  post_to_main_thread([task] { (*task)(); });
  return result.get();
}

}  // namespace tavelin::qt
