#pragma once

#include "shell/pages/page_module.h"
#include "shell/shell.h"

namespace tavelin {

// The start-with-login module: the settings page reads and switches the program's start at the
// user's login through the shell's plug-in ("is_enabled", "enable", "disable").
class AutostartModule : public PageModule {
 public:
  explicit AutostartModule(Shell& shell) : shell_(shell) {}

  bool run(const PageCall& call, InvokeReply& reply) override;

 private:
  Shell& shell_;
};

}  // namespace tavelin
