/* Source multiplexer: one output surface that describes one of several
   input surfaces of the same shape; no memory, no copies, no GPU work. */
#ifndef ORVANTA_ORVA_MUX_H
#define ORVANTA_ORVA_MUX_H

#include "orva_base.h"
#include "orva_transfer_types.h"

ORVA_EXTERN_C_BEGIN

/* srcBuffers holds numberOfInputs surfaces with equal maximum width, height
   and pitch and equal format; the output describes input 0 until the first
   orvaMuxSelect. */
ORVA_API orvaStatus_t orvaMuxCreate(orvaMuxHandle_t* handle,
                                    const orvaDeviceSurfaceBufferHandle_t* srcBuffers,
                                    unsigned numberOfInputs,
                                    orvaDeviceSurfaceBufferHandle_t* dstBuffer);
/* The output takes the selected input's record as it stands now. */
ORVA_API orvaStatus_t orvaMuxSelect(orvaMuxHandle_t handle, unsigned index);
ORVA_API orvaStatus_t orvaMuxDestroy(orvaMuxHandle_t handle);

ORVA_EXTERN_C_END

#endif
