// Heavy work that runs beside the till (reading, deflating and sealing a
// backup, copying the daily recovery snapshot) gives way to the sale on the
// window's thread. Run on a thread of the scheduler's idle class, it leaves a
// core the moment the till's thread wakes up; run on an ordinary thread, a
// waking sale could wait for the end of the worker's turn on its core (up to
// several milliseconds, seen at every backup). When the machine is busy with
// other programs the work gets only what they leave, and takes longer.
#pragma once

#include <functional>

namespace solvanta {

// Runs `work` on a thread of its own in the idle class and returns once it
// has finished. The threads `work` starts are of that class too. Called on
// the window's thread, with no till beside it to give way to, or on a system
// without the class, it runs `work` on the calling thread as it is; where the
// system refuses the class, `work` still runs on its own thread, as ordinary.
void runGivingWayToTheTill(const std::function<void()> &work);

} // namespace solvanta
