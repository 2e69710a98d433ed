/* Orvanta Image & Video Processing SDK: public interface of orvanta_sdk.

   Components.  Each job is a component: import and export of frames
   (orva_transfer.h, orva_sdi.h), format conversion (orva_convert.h), the
   source multiplexer (orva_mux.h), demosaicing (orva_debayer.h), image
   filters and histograms (orva_filters.h, orva_histogram.h), geometry and
   resizing (orva_geometry.h, orva_resizer.h) and the JPEG codec
   (orva_jpeg.h).  Wavelet denoising is the separate library
   orvanta_denoise (orvanta_denoise.h).

   Surfaces.  Images live in device memory as surfaces
   (orvaDeviceSurfaceBufferHandle_t, formats in orva_base.h), each with a
   maximum size fixed at its creation and a current size set by the last
   call that wrote it.  A component that produces images owns its
   destination surface; the next component takes it as its source without
   a copy.  orvaGetDeviceSurfaceBufferInfo reads a surface's sizes.

   Life cycle.  orvaInit selects the device for the calling thread.  Then,
   per component:
     Create           checks the arguments, allocates all the device memory
                      the component will use (for its maximum size) and
                      returns the handle and the destination surface;
     ChangeSrcBuffer  attaches another source of the same format and
                      maximum size;
     process          Copy, Transform, Encode ... for an image of any size
                      up to the maximum, allocating no device memory;
     Destroy          frees the component and its surfaces.
   A call that fails returns a status and leaves no handle and no allocation
   behind; a failed processing call leaves the component usable.

   Threads and streams.  The processing calls queue their work on the
   calling thread's own stream and return, unless their comment says they
   wait: the work of one thread runs in the order it was queued, so a chain
   of components called from one thread needs no waits, and an export to the
   host returns with the data.  Work queued on other threads is not ordered
   with it.  orvaEnableInterfaceSynchronization makes every processing call
   wait for the device.  One handle must not be used by two threads at the
   same time; different handles may.  Host memory given to an asynchronous
   call must stay unchanged until the work has run.

   Statuses.  Every function returns orvaStatus_t (orva_base.h); no call
   raises or aborts.  ORVA_INVALID_HANDLE for a handle that is not a live
   object of the call's kind, ORVA_INTERNAL_ERROR for a failed kernel launch;
   a kernel that fails while running is reported by a later wait, or by the
   call itself with orvaEnableKernelTrace.

   Trace.  orvaTraceCreate (orva_trace.h) opens a text log to which every
   component call writes its label, arguments, memory figures and status. */
#ifndef ORVANTA_SDK_H
#define ORVANTA_SDK_H

#include "orvanta/orva_base.h"
#include "orvanta/orva_core.h"
#include "orvanta/orva_filters.h"
#include "orvanta/orva_histogram.h"
#include "orvanta/orva_geometry.h"
#include "orvanta/orva_resizer.h"
#include "orvanta/orva_transfer.h"
#include "orvanta/orva_sdi.h"
#include "orvanta/orva_convert.h"
#include "orvanta/orva_debayer.h"
#include "orvanta/orva_jpeg.h"

#endif
