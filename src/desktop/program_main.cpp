// The program: tray, schedules, printing and commands. Its windows are shown by the window host.
#include "app/run_app.h"
#include "config/build_context.h"
#include "desktop/qt_app_builder.h"
#include "os/heap.h"

int main(int argc, char** argv) {
  tavelin::keep_freed_memory_small();
  tavelin::QtAppBuilder builder(argc, argv);
  return tavelin::run_app(builder, tavelin::build_context);
}
