/* The API trace log: a text file with one block of lines per traced call. */
#ifndef ORVANTA_ORVA_TRACE_H
#define ORVANTA_ORVA_TRACE_H

#include "orva_base.h"

ORVA_EXTERN_C_BEGIN

/* Opens the trace file (truncating it) and writes the product header lines.
   A trace that is already open is closed first.  In numbered or cyclic mode
   the file index goes into the last path component, before its last '.' or
   at its end ("run.log" gives run1.log, run2.log ...).  ORVA_IO_ERROR when
   the file cannot be opened or path is NULL. */
ORVA_API orvaStatus_t orvaTraceCreate(const char* path);
/* Closes the trace file; settings are kept for the next orvaTraceCreate. */
ORVA_API orvaStatus_t orvaTraceClose(void);
/* Flush mode: every traced line is written at once (only while a file is open). */
ORVA_API orvaStatus_t orvaTraceEnableFlush(bool enable);
/* Numbered files of blocksPerFile blocks each (10..100000); choose before
   orvaTraceCreate. */
ORVA_API orvaStatus_t orvaTraceEnableMultipleFiles(int blocksPerFile);
/* Numbered files reused in turn: files (2..100) files of blocksPerFile blocks. */
ORVA_API orvaStatus_t orvaTraceEnableCyclicFiles(int blocksPerFile, int files);
/* Whole look-up tables are printed into the trace. */
ORVA_API orvaStatus_t orvaTraceEnableLUTDump(bool enable);

ORVA_EXTERN_C_END

#endif
