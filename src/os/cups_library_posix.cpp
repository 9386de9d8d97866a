#include "os/cups_library.h"

#include <utility>

namespace tavelin {
namespace {

constexpr const char* kFileName = "libcups.so.2";
constexpr const char* kTlsFileName = "libgnutls.so.30";

// Each load of libcups that maps it anew creates a thread-local key that it never deletes, and a
// process has only PTHREAD_KEYS_MAX (1024) keys for all its libraries: past this many such loads
// the library stays mapped, so that listing printers can never use them up.
constexpr int kReleasedLoads = 64;
int fresh_loads = 0;

template <class Function>
Status find(const SharedLibrary& library, const char* name, Function*& out) {
  auto found = library.function<Function>(name);
  if (!found) return failure(found.error());
  out = *found;
  return {};
}

// libcups initialises GnuTLS when it first connects and never undoes it, since it expects to stay
// loaded; GnuTLS frees its state only when every initialisation was undone, so each load would
// keep some 100 KiB that nothing can reach once the libraries are gone.
void undo_tls_initialisation() {
  auto tls = SharedLibrary::open_loaded(kTlsFileName);
  if (!tls) return;
  if (auto deinit = tls->function<void()>("gnutls_global_deinit")) (*deinit)();
}

}  // namespace

Result<CupsLibrary> CupsLibrary::load() {
  const bool fresh = !SharedLibrary::open_loaded(kFileName);
  auto library = SharedLibrary::open(kFileName);
  if (!library) return failure(library.error());
  bool kept = false;
  if (fresh && ++fresh_loads > kReleasedLoads) {
    // A reference of its own that is never released; this object's reference comes and goes.
    auto reference = SharedLibrary::open(kFileName);
    if (reference) reference->keep_loaded();
    kept = true;
  }
  CupsLibrary cups(std::move(*library), fresh && !kept);
  if (auto found = cups.find_functions(); !found) return failure(found.error());
  return cups;
}

CupsLibrary::CupsLibrary(CupsLibrary&& other) noexcept
    : close(other.close),
      get_destinations(other.get_destinations),
      free_destinations(other.free_destinations),
      last_error(other.last_error),
      server_(other.server_),
      port_(other.port_),
      encryption_(other.encryption_),
      connect_(other.connect_),
      library_(std::move(other.library_)),
      unloads_(std::exchange(other.unloads_, false)),
      connected_(std::exchange(other.connected_, false)) {}

CupsLibrary::~CupsLibrary() {
  if (unloads_ && connected_) undo_tls_initialisation();
}

http_t* CupsLibrary::connect_to_scheduler() {
  // The first connection of a load initialises GnuTLS, whether or not it succeeds.
  connected_ = true;
  return connect_(server_(), port_(), nullptr, AF_UNSPEC, encryption_(), 1, 30000, nullptr);
}

Status CupsLibrary::find_functions() {
  for (Status found : {find(library_, "cupsServer", server_), find(library_, "ippPort", port_),
                       find(library_, "cupsEncryption", encryption_), find(library_, "httpConnect2", connect_),
                       find(library_, "httpClose", close), find(library_, "cupsGetDests2", get_destinations),
                       find(library_, "cupsFreeDests", free_destinations),
                       find(library_, "cupsLastError", last_error)}) {
    if (!found) return found;
  }
  return {};
}

}  // namespace tavelin
