/*
 * Gives the backend's user-facing texts in English or Chinese. Each translate call opens the store
 * again to read the language, picks one of two fixed tables built on first use, falls back to the
 * key itself when the table lacks it, and then fills the "{name}" placeholders in argument order.
 * set_language writes the language to the same store and then asks the tray to refresh its
 * tooltip.
 */
#include "base/texts.h"

#include <unordered_map>

#include "base/store_keys.h"
#include "base/tooltip_refresh.h"

namespace tavelin {
namespace {

using TextTable = std::unordered_map<std::string_view, std::string_view>;

// Built on first use; a function-local static is initialised once even when threads race for it.
const TextTable& english_texts() {
  // Keys and values are views of string literals, which live as long as the program, so the views
  // never dangle. Both tables hold the same keys.
  static const TextTable table{
      {"backend.appTitle", "Tavelin"},
      {"backend.trayToggle", "Show/Hide Window"},
      {"backend.trayQuit", "Quit"},
      {"backend.trayTimer", "Timer"},
      {"backend.trayEnabled", "Enabled"},
      {"backend.trayDisabled", "Disabled"},
      {"backend.trayUnknown", "Unknown"},
      {"backend.notifyMinimizedToTray", "App minimized to tray"},
      {"backend.notifyStartedInBackground", "App started in the background"},
      {"backend.notifyPrintCompleted", "Print task completed"},
      {"backend.notifyPrintFailed", "Print task failed, exit code: {code}"},
      {"backend.notifyScheduledPrintCompleted", "Scheduled print task completed"},
      {"backend.notifyScheduledPrintFailed", "Scheduled print task failed, exit code: {code}"},
      {"backend.notifyScheduledTitle", "Tavelin - Scheduled Print"},
      {"backend.printTaskStarted", "Print task started (PID: {pid})"},
      {"backend.schedulerStarted", "Scheduled task started"},
      {"backend.schedulerStopped", "Scheduled task stopped"},
      {"backend.schedulerConfigUpdated", "Configuration updated"},
      {"backend.errorOpenStore", "Failed to open store: {err}"},
      {"backend.errorGetSystemTime", "Failed to get system time: {err}"},
      {"backend.errorSaveStore", "Failed to save store: {err}"},
      {"backend.errorStartPrintProcess", "Failed to start print process: {err}"},
      {"backend.errorSavePrintInfo", "Failed to save print info: {err}"},
      {"backend.errorSerializeSchedulerConfig", "Failed to serialize scheduler config: {err}"},
      {"backend.errorFileNotFound", "Print file not found: {path}"},
      {"backend.errorSaveScheduledRunKey", "Failed to save scheduled run key: {err}"},
      {"backend.errorBuildWindow", "Failed to build window: {err}"},
      {"backend.errorFromConfig", "from_config failed: {err}"},
      {"backend.closeConfirmTitle", "Confirm Close"},
      {"backend.closeConfirmMessage",
       "Scheduled printing will not work after closing the window. Are you sure you want to "
       "close?"},
      {"backend.closeConfirmOk", "Close"},
      {"backend.closeConfirmCancel", "Cancel"},
  };
  return table;
}

const TextTable& chinese_texts() {
  static const TextTable table{
      {"backend.appTitle", "塔维灵"},
      {"backend.trayToggle", "显示/隐藏窗口"},
      {"backend.trayQuit", "退出"},
      {"backend.trayTimer", "定时"},
      {"backend.trayEnabled", "已启用"},
      {"backend.trayDisabled", "未启用"},
      {"backend.trayUnknown", "未知"},
      {"backend.notifyMinimizedToTray", "应用已最小化到托盘"},
      {"backend.notifyStartedInBackground", "应用程序已在后台启动"},
      {"backend.notifyPrintCompleted", "打印任务已完成"},
      {"backend.notifyPrintFailed", "打印任务失败，退出码: {code}"},
      {"backend.notifyScheduledPrintCompleted", "定时打印任务已完成"},
      {"backend.notifyScheduledPrintFailed", "定时打印任务失败，退出码: {code}"},
      {"backend.notifyScheduledTitle", "塔维灵 - 定时打印"},
      {"backend.printTaskStarted", "打印任务已启动 (PID: {pid})"},
      {"backend.schedulerStarted", "定时任务已启动"},
      {"backend.schedulerStopped", "定时任务已停止"},
      {"backend.schedulerConfigUpdated", "配置已更新"},
      {"backend.errorOpenStore", "打开 store 失败: {err}"},
      {"backend.errorGetSystemTime", "获取系统时间失败: {err}"},
      {"backend.errorSaveStore", "保存 store 失败: {err}"},
      {"backend.errorStartPrintProcess", "启动打印进程失败: {err}"},
      {"backend.errorSavePrintInfo", "保存打印信息失败: {err}"},
      {"backend.errorSerializeSchedulerConfig", "序列化调度器配置失败: {err}"},
      {"backend.errorFileNotFound", "打印文件不存在: {path}"},
      {"backend.errorSaveScheduledRunKey", "保存定时执行标记失败: {err}"},
      {"backend.errorBuildWindow", "构建窗口失败: {err}"},
      {"backend.errorFromConfig", "from_config 失败: {err}"},
      {"backend.closeConfirmTitle", "确认关闭"},
      {"backend.closeConfirmMessage", "关闭窗口后将无法执行定时打印任务，确定关闭吗？"},
      {"backend.closeConfirmOk", "确定关闭"},
      {"backend.closeConfirmCancel", "取消"},
  };
  return table;
}

// Read anew on every call: the pages may switch the language at any moment.
bool stored_language_is_english(Shell& app) {
  // A store that cannot be opened counts as not English, so Chinese is the default.
  auto store = app.open_store(kStoreFile);
  if (!store) return false;
  const auto language = (*store)->get(kLanguageKey);
  // A missing key, a non-string value or any other string also gives Chinese. The comparison is
  // exact, so "EN" or "en-US" means Chinese.
  return language && language->is_string() && language->get_ref<const std::string&>() == "en";
}

}  // namespace

std::string fill_placeholders(std::string text, const TextArgs& args) {
  for (const auto& [name, value] : args) {
    const std::string pattern = "{" + name + "}";
    std::string result;
    std::size_t from = 0;
    // Each pass copies the text up to a match, appends the value and resumes after the match. A
    // value containing its own placeholder is therefore not replaced again within that pass, but a
    // later pair can fill placeholders that an earlier value brought in. For example, "exit code:
    // {code}" with ("code", "3") finds the match at 11, appends "exit code: 3", and sets from to
    // 17, the end.
    for (std::size_t at = text.find(pattern); at != std::string::npos;
         at = text.find(pattern, from)) {
      result.append(text, from, at - from);
      result += value;
      from = at + pattern.size();
    }
    // Appends the rest after the last match, or the whole text when nothing matched.
    result.append(text, from);
    text = std::move(result);
  }
  return text;
}

std::string translate(Shell& app, std::string_view key, const TextArgs& args) {
  const TextTable& table = stored_language_is_english(app) ? english_texts() : chinese_texts();
  const auto found = table.find(key);
  // The table's value, or the key, is copied into an owned string before filling, since both are
  // only views.
  std::string text(found == table.end() ? key : found->second);
  return fill_placeholders(std::move(text), args);
}

void set_language(Shell& app, const std::string& lang) {
  // When the store cannot be opened, the language is not kept, but the tooltip is still refreshed
  // below.
  if (auto store = app.open_store(kStoreFile)) {
    (*store)->set(kLanguageKey, Json(lang));
    (void)(*store)->save();  // a failed save keeps the value in the open store
  }
  refresh_tray_tooltip(app);
}

}  // namespace tavelin
