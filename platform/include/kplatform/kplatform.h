/* C interface of the platform layer for handles that cross a library
 * boundary, such as the abort event that a caller hands to the test-set
 * library. Usable from C and from any language that can call C. */
#ifndef KPLATFORM_KPLATFORM_H_
#define KPLATFORM_KPLATFORM_H_

#include <stdint.h>

#include "kplatform/export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void* KpHandle;

#define KP_WAIT_OBJECT_0 0
#define KP_WAIT_TIMEOUT 258
#define KP_WAIT_FAILED (-1)
#define KP_INFINITE 0xFFFFFFFFu

/* CreateEvent: NULL on failure. */
KP_API KpHandle KpCreateEvent(int manual_reset, int initially_set);
/* SetEvent / ResetEvent: nonzero on success, 0 for an unknown or closed handle. */
KP_API int KpSetEvent(KpHandle event);
KP_API int KpResetEvent(KpHandle event);
/* WaitForSingleObject: 0 signalled, 258 time-out, -1 failure (closed handle). */
KP_API int KpWaitForSingleObject(KpHandle handle, uint32_t ms);
/* CloseHandle: nonzero on success; closing twice fails. A wait already in
 * progress keeps the object alive until it returns. */
KP_API int KpCloseHandle(KpHandle handle);

#ifdef __cplusplus
}  /* extern "C" */

#include <memory>
namespace kplatform {
class Event;
/* The event behind a C handle, for C++ modules that received one; null for an
 * unknown or closed handle. */
KP_API std::shared_ptr<Event> EventFromHandle(KpHandle handle);
/* A new C handle for an event the caller already holds, so a C++ event can be
 * handed to a C library as its abort event; NULL for a null event. Close it
 * with KpCloseHandle; the event lives as long as `event` says. */
KP_API KpHandle HandleForEvent(std::shared_ptr<Event> event);
}  // namespace kplatform
#endif

#endif /* KPLATFORM_KPLATFORM_H_ */
