#pragma once

#include "pages/page_module.h"
#include "shell/shell.h"

namespace tavelin {

// The window module: the labels of the open windows ("get_all_windows") and showing, focusing
// and retitling a window by its label ("show", "set_focus", "set_title").
class WindowModule : public PageModule {
 public:
  explicit WindowModule(Shell& shell) : shell_(shell) {}

  bool run(const PageCall& call, InvokeReply& reply) override;

 private:
  void get_all_windows(const PageCall& call, InvokeReply& reply);
  void show(const PageCall& call, InvokeReply& reply);
  void set_focus(const PageCall& call, InvokeReply& reply);
  void set_title(const PageCall& call, InvokeReply& reply);
  // Runs a window operation that takes only the window's label.
  void on_label(const PageCall& call, InvokeReply& reply,
                Status (Shell::*operation)(std::string_view label));

  Shell& shell_;
};

}  // namespace tavelin
