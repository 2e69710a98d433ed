/* Source multiplexer: one output surface that describes one of several
   input surfaces of the same shape; no memory, no copies, no GPU work. */
#ifndef ORVANTA_ORVA_MUX_H
#define ORVANTA_ORVA_MUX_H

#include "orva_base.h"
#include "orva_transfer_types.h"

ORVA_EXTERN_C_BEGIN

/**
 * Creates a multiplexer: its output surface describes input 0 until the
 * first orvaMuxSelect.  The output is a record of its own, owned by the
 * multiplexer, that refers to the selected input's memory; components
 * attached to it read whichever input is selected.  Allocates nothing on the
 * device; does not wait.
 *
 * @param handle receives the multiplexer
 * @param srcBuffers array of numberOfInputs surfaces (read during the call;
 * the surfaces are not owned and must outlive the multiplexer), all of the
 * same format, maximum width, maximum height and maximum pitch
 * @param numberOfInputs 1 or more
 * @param dstBuffer receives the output surface (valid until Destroy)
 *
 * @return ORVA_OK; ORVA_INVALID_VALUE for no inputs, a NULL array or input,
 * an input of maximum size 0, or a NULL handle or dstBuffer;
 * ORVA_INVALID_FORMAT when an input's format or maximum size differs from
 * input 0's.
 */
ORVA_API orvaStatus_t orvaMuxCreate(orvaMuxHandle_t* handle,
                                    const orvaDeviceSurfaceBufferHandle_t* srcBuffers,
                                    unsigned numberOfInputs,
                                    orvaDeviceSurfaceBufferHandle_t* dstBuffer);
/**
 * The output takes the selected input's record as it stands now, current
 * size included: select again after the input's size has changed.  Copies
 * no pixels; does not wait for the device (work queued earlier reads the
 * surface it was queued with).
 *
 * @param index 0 .. numberOfInputs - 1
 *
 * @return ORVA_OK; ORVA_INVALID_HANDLE for a handle that is not a live
 * multiplexer; ORVA_INVALID_SIZE for an index out of range (the output is
 * unchanged).
 */
ORVA_API orvaStatus_t orvaMuxSelect(orvaMuxHandle_t handle, unsigned index);
/**
 * Destroys the multiplexer and its output record (not the inputs).
 * ORVA_INVALID_HANDLE for a handle that is not a live multiplexer.
 */
ORVA_API orvaStatus_t orvaMuxDestroy(orvaMuxHandle_t handle);

ORVA_EXTERN_C_END

#endif
