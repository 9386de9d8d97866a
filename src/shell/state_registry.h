#pragma once

#include <memory>
#include <mutex>
#include <string_view>
#include <typeindex>
#include <unordered_map>

namespace tavelin {

// The managed-state registry: one shared value per type, registered once and reached by type
// from every handler and thread for the rest of the run.
class StateRegistry {
 public:
  // A second value of the same type is fatal.
  template <class T>
  void manage(std::shared_ptr<T> value) {
    put(typeid(T), std::move(value), type_name<T>());
  }

  // The value of type T; fatal when none is registered.
  template <class T>
  std::shared_ptr<T> get() const {
    return std::static_pointer_cast<T>(find(typeid(T), type_name<T>(), /*required=*/true));
  }

  // The value of type T, or null when none is registered.
  template <class T>
  std::shared_ptr<T> try_get() const {
    return std::static_pointer_cast<T>(find(typeid(T), type_name<T>(), /*required=*/false));
  }

 private:
  template <class T>
  static std::string_view type_name() {
    return typeid(T).name();
  }

  void put(std::type_index type, std::shared_ptr<void> value, std::string_view name);
  std::shared_ptr<void> find(std::type_index type, std::string_view name, bool required) const;

  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace tavelin
