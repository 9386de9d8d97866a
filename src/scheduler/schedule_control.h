#pragma once

#include <string>
#include <vector>

#include "scheduler/scheduler_config.h"
#include "shell/shell.h"

namespace tavelin {

// The pages' four schedule commands. Texts are taken as sent; `weekdays` gives Monday onwards,
// missing days are off and days past the seventh are ignored. Each answers the translated
// message, or the store's error text when the record could not be saved.
Result<std::string> start_scheduler(Shell& app, const std::string& printer,
                                    const std::string& document, const std::string& print_time,
                                    const std::vector<bool>& weekdays);
Result<std::string> stop_scheduler(Shell& app);
Result<std::string> update_scheduler_config(Shell& app, const std::string& printer,
                                            const std::string& document,
                                            const std::string& print_time,
                                            const std::vector<bool>& weekdays);
SchedulerConfig get_scheduler_config(Shell& app);

}  // namespace tavelin
