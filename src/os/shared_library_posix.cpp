/*
 * Maps SharedLibrary onto dlopen, dlsym and dlclose: both opens bind every symbol at once and keep
 * them local, and open_loaded adds RTLD_NOLOAD so it only takes another reference to a library
 * already mapped.
 */
#include "os/shared_library.h"

#include <dlfcn.h>

namespace tavelin {
namespace {

std::string loader_error(const char* fallback) {
  const char* text = dlerror();
  // dlerror can give null, so the caller's fallback text is used instead.
  return text ? text : fallback;
}

}  // namespace

Result<SharedLibrary> SharedLibrary::open(const char* file_name) {
  void* handle = dlopen(file_name, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return failure(loader_error("the library could not be loaded"));
  return SharedLibrary(handle);
}

Result<SharedLibrary> SharedLibrary::open_loaded(const char* file_name) {
  void* handle = dlopen(file_name, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (!handle) return failure(loader_error("the library is not loaded"));
  return SharedLibrary(handle);
}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
  if (this != &other) {
    release();
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

SharedLibrary::~SharedLibrary() { release(); }

void SharedLibrary::release() {
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
}

Result<void*> SharedLibrary::symbol(const char* name) const {
  // A symbol's value may itself be null, so only the loader's error state tells a failure.
  dlerror();
  void* address = dlsym(handle_, name);
  if (const char* text = dlerror()) return failure(text);
  return address;
}

}  // namespace tavelin
