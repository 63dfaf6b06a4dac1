#pragma once

namespace device {
class Device;
}

namespace simulator {

// Lets the app on the device settle after an action, as a phone's run loop would before a person
// looks again: the main queue runs dry, work on the other queues (requests under way included)
// ends, delayed work due within the idle time that is skipped fires (Runtime::runUntilSettled),
// and the key window is laid out, running what the layout queues, until nothing more comes.
// Main thread.
void settle(device::Device& device);

}  // namespace simulator
