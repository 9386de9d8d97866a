#pragma once

#include <string_view>

#include "pages/page_module.h"
#include "shell/shell.h"

namespace tavelin {

// The page event that reports a window a page asked for and that could not be built, with the
// payload {label, error}.
inline constexpr std::string_view kWindowCreateErrorEvent = "window-create-error";

// The web-view module: a page opens another window of the application's own pages
// ("create_webview_window"). The call is answered as soon as its options are read; a window that
// cannot then be built is reported to the pages as kWindowCreateErrorEvent.
class WebviewModule : public PageModule {
 public:
  explicit WebviewModule(Shell& shell) : shell_(shell) {}

  bool run(const PageCall& call, InvokeReply& reply) override;

 private:
  void create_webview_window(const PageCall& call, InvokeReply& reply);

  Shell& shell_;
};

}  // namespace tavelin
