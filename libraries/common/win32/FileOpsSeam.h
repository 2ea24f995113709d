#pragma once

namespace Zorvat {

// What FileOps on Windows waits with between the tries of a rename: Sleep. Tests put a
// recorder in its place, so that six tries 2 s apart take no time and can be counted.
struct FileOpsSeam {
  static void (*pause)(unsigned long milliseconds);
};

}  // namespace Zorvat
