#pragma once

#include "pages/page_module.h"
#include "shell/shell.h"

namespace tavelin {

// The path module: the folder the pages find the program's documents in ("resolve_directory"
// with "Resource": the executable's folder) and joining path segments ("join").
class PathModule : public PageModule {
 public:
  explicit PathModule(Shell& shell) : shell_(shell) {}

  bool run(const PageCall& call, InvokeReply& reply) override;

 private:
  void resolve_directory(const PageCall& call, InvokeReply& reply);
  void join(const PageCall& call, InvokeReply& reply);

  Shell& shell_;
};

}  // namespace tavelin
