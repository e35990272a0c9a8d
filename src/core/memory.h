#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace talvora {

// Hands memory the program has freed back to the system, which glibc's allocator would keep
// otherwise: after a large load, its decoded copies are gone but their pages stay resident.
inline void releaseFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace talvora
