// Opening files that come from outside the program.
#pragma once

// Opens path for reading only when it is a regular file, without blocking
// (a FIFO or device named like the file must not hang the caller). Returns a
// file descriptor, or -1.
int core_open_regular(const char* path);

// 1 when both paths name regular files with the same bytes, else 0 (also
// when either cannot be read).
int core_same_contents(const char* a, const char* b);
