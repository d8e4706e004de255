// What tests use to make the operating-system layer's rare moments happen
// on purpose. Nothing here is used in a normal run.
#pragma once

namespace os::testing {

// Named points of long operations, at which a test may change the world.
enum class Point {
  kCopyWritten,  // a new file is complete, not yet in its target's place
};

// `hook` is called at every named point from now on; nullptr stops it.
void SetHook(void (*hook)(Point));
// Called by the code at `point`; does nothing unless a test set a hook.
void Reach(Point point);

// New files get the named temporary file that file systems without
// unnamed files get (on Windows every temporary file is named).
void ForceNamedTemporaryFiles(bool force);

// Every temporary file is offered the one name `name` (which must live
// until the next call), so that a test can have every name taken;
// nullptr gives back the usual new names.
void UseOneTemporaryName(const char* name);

// Every start of os/thread.h is told that the system gives no thread, as
// when a process has used up its threads; false gives threads again.
void RefuseThreads(bool refuse);

}  // namespace os::testing
