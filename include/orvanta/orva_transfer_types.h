/* Public records and enumerations of the data import, export and
   multiplexer family. */
#ifndef ORVANTA_ORVA_TRANSFER_TYPES_H
#define ORVANTA_ORVA_TRANSFER_TYPES_H

#include "orva_base.h"

ORVA_EXTERN_C_BEGIN

/** Conversion applied by an export's Copy (a 32-bit code). */
typedef enum {
    ORVA_EXPORT_CONVERT_NONE = 0, /**< the data as delivered by the exporter */
    ORVA_EXPORT_CONVERT_BGR = 1   /**< an RGB8 source in B, G, R order; no effect on other formats */
} orvaExportConvert_t;

/**
 * Parameter record of the export Copy calls (the pointer may be NULL, which
 * is ORVA_EXPORT_CONVERT_NONE).  Read during the call only.  Layout:
 * convert, 32-bit, offset 0; 4 bytes in all.
 */
typedef struct {
    orvaExportConvert_t convert; /**< any other value than ORVA_EXPORT_CONVERT_BGR converts nothing */
} orvaExportParameters_t;

/* Opaque handles of the data-transfer objects and the multiplexer: valid
   from their Create to their Destroy. */
typedef struct orvaImportFromHostStruct* orvaImportFromHostHandle_t;
typedef struct orvaImportFromDeviceStruct* orvaImportFromDeviceHandle_t;
typedef struct orvaExportToHostStruct* orvaExportToHostHandle_t;
typedef struct orvaExportToDeviceStruct* orvaExportToDeviceHandle_t;
typedef struct orvaMuxStruct* orvaMuxHandle_t;

ORVA_EXTERN_C_END

#endif
