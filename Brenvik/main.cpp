// The application's process on a simulated device; platform/simulator/AppMain.h says how to run it.

#include "Brenvik/AppDelegate.h"
#include "platform/simulator/AppMain.h"

int main(int argc, char** argv) {
  return simulator::runApplication(argc, argv, [] { return std::make_shared<brenvik::AppDelegate>(); });
}
