#pragma once

#include "pages/page_module.h"
#include "shell/shell.h"

namespace tavelin {

// The start-with-login module: the settings page reads and switches the program's start at the
// user's login through the shell's plug-in ("is_enabled", "enable", "disable").
class AutostartModule : public PageModule {
 public:
  explicit AutostartModule(Shell& shell) : shell_(shell) {}

  bool run(const PageCall& call, InvokeReply& reply) override;

 private:
  void is_enabled(const PageCall& call, InvokeReply& reply);
  void enable(const PageCall& call, InvokeReply& reply);
  void disable(const PageCall& call, InvokeReply& reply);

  Shell& shell_;
};

}  // namespace tavelin
