// Saves the store of a given data folder over and over until it is killed. Each save writes a
// counter and a filler whose size and letter follow from it, so a reader can tell a whole file
// from a torn one.
#include <cstdio>
#include <string>

#include "shell/json_store.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: store_saver <data folder> <first counter>\n");
    return 1;
  }
  tavelin::JsonStorePlugin plugin(argv[1]);
  auto store = plugin.open("app-data.json");
  if (!store) {
    std::fprintf(stderr, "%s\n", store.error().c_str());
    return 1;
  }
  for (long counter = std::stol(argv[2]);; ++counter) {
    const auto size = static_cast<std::size_t>(2000 + counter % 7000);
    (*store)->set_all({{"counter", counter},
                       {"filler", std::string(size, static_cast<char>('a' + counter % 26))}});
    if (auto saved = (*store)->save(); !saved) {
      std::fprintf(stderr, "%s\n", saved.error().c_str());
      return 1;
    }
  }
}
