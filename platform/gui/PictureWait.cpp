#include "gui/PictureWait.h"

#include "gui/MetafilePlayer_p.h"

#include <algorithm>

namespace {

// The end of the wait for pictures in force on this thread; none by default.
thread_local std::chrono::steady_clock::time_point tWaitUntil = std::chrono::steady_clock::time_point::max();

}  // namespace

std::chrono::steady_clock::time_point PictureWaitUntil() { return tWaitUntil; }

TPictureWaitLimit::TPictureWaitLimit(int Milliseconds) : FOuter(tWaitUntil.time_since_epoch().count()) {
  tWaitUntil = std::min(tWaitUntil, std::chrono::steady_clock::now() + std::chrono::milliseconds(Milliseconds));
}

TPictureWaitLimit::~TPictureWaitLimit() {
  tWaitUntil = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(FOuter));
}
