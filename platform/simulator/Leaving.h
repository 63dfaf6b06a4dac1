#pragma once

namespace device {
class Device;
}

namespace simulator {

// A person leaving the app: it resigns active and goes to the background (an app already there is
// left as it is, so nothing resigns twice), then the device settles: the work the app queued on
// the way out runs, with the delays due within an hour skipped. On the real clock the app's own
// delays are waited out, but not a background task's allowance (BackgroundTasks.h): a phone
// suspends the app, and the person is gone. Main thread.
void leaveApp(device::Device& device);

}  // namespace simulator
