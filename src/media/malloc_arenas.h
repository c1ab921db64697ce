#pragma once

// Caps glibc's malloc arenas for the process; call first thing in main, before any thread.
//
// glibc gives a thread that allocates while others hold the arenas an arena of its own, up to
// eight per core, and keeps what is freed in an arena mapped to it. Every lesson played starts
// a new mpv instance with its own demuxer, decoder and output threads, so a client that plays
// lesson after lesson grew by some 40 % between its 5th and 20th minute, until its arenas ran
// out. With two arenas it stays flat, at the price of threads that allocate at the same time
// sometimes waiting for each other. MALLOC_ARENA_MAX in the environment, when set, is kept.
void limitMallocArenas();
