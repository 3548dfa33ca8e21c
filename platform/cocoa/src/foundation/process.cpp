// process.cpp: the two system calls the plugin's uncaught-exception path uses.
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>

#include "cocoa/foundation.h"

extern "C" {

// The main thread is the one whose thread id is the process id.
int pthread_main_np(void) {
  return syscall(SYS_gettid) == getpid() ? 1 : 0;
}

// As exit(0): atexit handlers and static destructors run, stdio buffers are flushed.
void ExitToShell(void) {
  exit(0);
}

}  // extern "C"
