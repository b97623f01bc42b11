// Opening files that come from outside the program.
#pragma once

// Opens path for reading only when it is a regular file, without blocking
// (a FIFO or device named like the file must not hang the caller). Returns a
// file descriptor, or -1.
int core_open_regular(const char* path);
