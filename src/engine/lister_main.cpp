// The printer lister: names the CUPS queues for the program, which never loads libcups itself.
// libcups brings TLS, Kerberos and DNS-SD libraries along, some of which cannot be unloaded
// again, and a program that waits in the tray all week should not carry them after one look at
// the printer list. Each name goes to standard output followed by a NUL byte (a name cannot hold
// one), exit 0; nothing written and exit 1 when the print system cannot be asked. No arguments.
#include <cstdio>

#include "engine/queue_names.h"

int main() {
  const auto names = tavelin::engine::queue_names();
  if (!names) return 1;
  for (const auto& name : *names) {
    std::fwrite(name.data(), 1, name.size(), stdout);
    std::fputc('\0', stdout);
  }
  // A list cut short must not pass for a whole one.
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
