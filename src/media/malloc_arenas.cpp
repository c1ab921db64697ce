/*
 * Applies the cap on glibc builds and does nothing elsewhere.
 */
#include "media/malloc_arenas.h"

#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

void limitMallocArenas()
{
#if defined(__GLIBC__)
    if (!std::getenv("MALLOC_ARENA_MAX"))
        mallopt(M_ARENA_MAX, 2);
#endif
}
