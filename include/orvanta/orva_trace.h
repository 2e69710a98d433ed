/* The API trace log: a text file with one block of lines per traced call
   (the component calls: Create, ChangeSrcBuffer, the processing calls and
   Destroy).  A block holds the call's label, its arguments, memory figures
   and the returned status, then "thread id: <id>" and an empty line.  Lines
   are gathered per thread and written when the thread's call ends.  The
   calls below are not traced themselves, never wait for the device, and may
   be made from any thread at any time; orvanta_denoise writes into the same
   file. */
#ifndef ORVANTA_ORVA_TRACE_H
#define ORVANTA_ORVA_TRACE_H

#include "orva_base.h"

ORVA_EXTERN_C_BEGIN

/**
 * Opens the trace file, created or truncated, and queues the two header
 * lines (product name and version) for the calling thread's next block.  A
 * trace that is already open is closed first.  In numbered or cyclic mode
 * the file index goes into the last path component, before its last '.' or
 * at its end ("run.log" gives run1.log, run2.log ...; "logs.d/run" gives
 * logs.d/run1); the index carries on from the last trace of the process.
 *
 * @param path file name (copied; the caller keeps it)
 *
 * @return ORVA_OK; ORVA_IO_ERROR when path is NULL or the file cannot be
 * opened (tracing is then off).
 */
ORVA_API orvaStatus_t orvaTraceCreate(const char* path);
/**
 * Closes the trace file, if one is open.  The modes set by the calls below
 * are kept for the next orvaTraceCreate.
 *
 * @return ORVA_OK
 */
ORVA_API orvaStatus_t orvaTraceClose(void);
/**
 * Flush mode: every trace line is written at once, as a block of its own
 * with the thread id, instead of at the end of the call.  Changes nothing
 * while no trace file is open.
 *
 * @return ORVA_OK
 */
ORVA_API orvaStatus_t orvaTraceEnableFlush(bool enable);
/**
 * Numbered files: each file holds at most blocksPerFile blocks, then the
 * next numbered file is opened.  Choose it before orvaTraceCreate; it cannot
 * be turned off.  If the next file cannot be opened, tracing stops.
 *
 * @param blocksPerFile blocks per file, clamped to 10..100000
 *
 * @return ORVA_OK
 */
ORVA_API orvaStatus_t orvaTraceEnableMultipleFiles(int blocksPerFile);
/**
 * Cyclic files: numbered files 1..files used in turn, each truncated when it
 * is reused, so that the newest blocks are kept.  Choose it before
 * orvaTraceCreate; it cannot be turned off.
 *
 * @param blocksPerFile blocks per file, clamped to 10..100000
 * @param files number of files, clamped to 2..100
 *
 * @return ORVA_OK
 */
ORVA_API orvaStatus_t orvaTraceEnableCyclicFiles(int blocksPerFile, int files);
/**
 * LUT dump: the parameter records of the look-up-table and colour-saturation
 * filters are printed with their whole tables (otherwise not at all).  May
 * be set while no file is open.
 *
 * @return ORVA_OK
 */
ORVA_API orvaStatus_t orvaTraceEnableLUTDump(bool enable);

ORVA_EXTERN_C_END

#endif
