// The one place the kit includes the collector's header: with thread support declared and
// without the pthread redirections (threads register explicitly when they attach).
#pragma once

#ifndef GC_THREADS
#define GC_THREADS 1
#endif
#ifndef GC_NO_THREAD_REDIRECTS
#define GC_NO_THREAD_REDIRECTS 1
#endif
#include <gc/gc.h>
