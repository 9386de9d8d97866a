#include <pthread.h>

#include "os/paths.h"
#include "os/sized_thread.h"

namespace tavelin {
namespace {

// pthread attributes, destroyed on every path.
struct ThreadAttributes {
  pthread_attr_t value;
  ThreadAttributes() { pthread_attr_init(&value); }
  ~ThreadAttributes() { pthread_attr_destroy(&value); }
  ThreadAttributes(const ThreadAttributes&) = delete;
  ThreadAttributes& operator=(const ThreadAttributes&) = delete;
};

struct ThreadStart {
  const std::string* name;
  const std::function<void()>* body;
};

void* thread_main(void* argument) {
  auto* start = static_cast<ThreadStart*>(argument);
  // Linux keeps at most 15 bytes of a thread's name; a longer one is refused, not cut.
  pthread_setname_np(pthread_self(), start->name->substr(0, 15).c_str());
  (*start->body)();
  return nullptr;
}

}  // namespace

Status run_on_sized_thread(const std::string& name, std::size_t stack_bytes,
                           const std::function<void()>& body) {
  ThreadAttributes attributes;
  if (int error = pthread_attr_setstacksize(&attributes.value, stack_bytes)) {
    return failure(os_error_text(error));
  }
  ThreadStart start{&name, &body};
  pthread_t thread;
  if (int error = pthread_create(&thread, &attributes.value, thread_main, &start)) {
    return failure(os_error_text(error));
  }
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace tavelin
