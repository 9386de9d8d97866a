#pragma once

#include <utility>

#include "os/result.h"

namespace tavelin {

// A shared library mapped into the process while this object lives: loaded by `open`, released
// when the object goes (POSIX dlopen and dlclose).
class SharedLibrary {
 public:
  // Loads the library by its file name, searched as the dynamic linker searches, with every
  // symbol bound at once and none offered to libraries loaded later. The loader's text when the
  // library or one of the libraries it needs cannot be loaded.
  static Result<SharedLibrary> open(const char* file_name);
  // The same for a library that is mapped already (by a load of its own or as another library's
  // dependency); an error when it is not.
  static Result<SharedLibrary> open_loaded(const char* file_name);

  SharedLibrary(SharedLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  SharedLibrary& operator=(SharedLibrary&& other) noexcept;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;
  ~SharedLibrary();

  // The library's exported function `name`, as the pointer type of `Function`; the loader's
  // text when there is none.
  template <class Function>
  Result<Function*> function(const char* name) const {
    auto address = symbol(name);
    if (!address) return failure(address.error());
    return reinterpret_cast<Function*>(*address);
  }

  // Leaves the library mapped for the rest of the process: this object no longer releases it.
  void keep_loaded() { handle_ = nullptr; }

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  Result<void*> symbol(const char* name) const;
  void release();

  void* handle_ = nullptr;
};

}  // namespace tavelin
