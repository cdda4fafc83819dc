// Linked into the tests that time the window's turns beside a busy worker.
//
// Under the address sanitizer every allocation and free records its stack
// in one store shared by all threads, behind a spin lock whose holder may
// map more memory while it holds it. On a loaded machine the holder is
// often a worker (an import's reader, a restore's writer) that loses its
// processor there, and the window's next allocation spins until it is back:
// a tenth of a second and more that the program never waits outside the
// sanitizer. These tests keep no allocation stacks, so the window's turns
// they time are the program's own; every other check of the sanitizer
// stays, and the other tests keep their stacks.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) && !defined(__SANITIZE_ADDRESS__)
#define __SANITIZE_ADDRESS__ 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char *__asan_default_options()
{
    return "malloc_context_size=0";
}
#endif
