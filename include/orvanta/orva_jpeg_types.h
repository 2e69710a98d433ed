/* Public records and enumerations of the JPEG codec. */
#ifndef ORVANTA_ORVA_JPEG_TYPES_H
#define ORVANTA_ORVA_JPEG_TYPES_H

#include "orva_base.h"

ORVA_EXTERN_C_BEGIN

/** JPEG sampling layout (u32): the MCU, its blocks in coding order, and the
    restart interval (MCUs) the encoder uses. */
typedef enum {
    ORVA_JPEG_GRAYSCALE = 0, /* MCU 8x8,   1 block (Y),                    restart interval 32 */
    ORVA_JPEG_444 = 1,       /* MCU 8x8,   3 blocks (Y, Cb, Cr),           restart interval 10 */
    ORVA_JPEG_422 = 2,       /* MCU 16x8,  4 blocks (Y0, Y1, Cb, Cr),      restart interval 8  */
    ORVA_JPEG_420 = 3        /* MCU 16x16, 6 blocks (Y0, Y1, Y2, Y3, Cb, Cr), restart interval 5 */
} orvaJpegFormat_t;

/** Content of one DHT table (272 bytes). */
typedef struct {
    uint8_t bits[16];    /**< number of codes of each length 1..16 */
    uint8_t huffval[256]; /**< symbols in order of increasing code length (the sum of bits entries) */
} orvaJpegHuffmanTable_t;

/*
 * Selector words: byte i (from the least significant byte) belongs to scan component i.
 *   quantSelectors  quantisation table (0..3) of component i
 *   dcSelectors     DC Huffman table (0 or 1) of component i
 *   acSelectors     AC Huffman table (0 or 1) of component i
 *   componentOrder  frame component whose sampling factors scan component i takes
 *                   (each frame component once)
 * Only the bytes of the image's components (1 or 3) are read.  The encoder
 * writes 0x00010100 to the three selector words and 0x00020100 to
 * componentOrder for colour, 0 for gray.
 */

/**
 * Information record of one image (host stream), 1688 bytes: filled by the
 * synchronous encodes, read by orvaJpegDecode (which fields each reads or
 * writes: orva_jpeg.h).  The application owns the record and h_Bytestream.
 * The reserved bytes are neither read nor written.
 */
typedef struct {
    uint32_t jpegMode;        /**<    0: 0 = sequential DCT (the only mode) */
    uint32_t jpegFmt;         /**<    4: orvaJpegFormat_t, 0..3 */
    uint8_t reserved0[8];     /**<    8 */
    uint8_t* h_Bytestream;    /**<   16: host buffer of the entropy-coded data */
    uint32_t bytestreamSize;  /**<   24: bytes in h_Bytestream */
    uint8_t reserved1[4];     /**<   28 */
    uint32_t height;          /**<   32: pixels, 1..65535 */
    uint32_t width;           /**<   36: pixels, 1..65535 */
    uint32_t bitsPerChannel;  /**<   40: the encoder writes 8 */
    uint8_t reserved2[16];    /**<   44 */
    uint16_t quantTables[4][64];               /**<   60: zigzag order (DQT order), entries 1..255 */
    orvaJpegHuffmanTable_t huffmanTables[4];   /**<  572: DC 0, DC 1, AC 0, AC 1 */
    uint32_t quantSelectors;  /**< 1660 */
    uint32_t dcSelectors;     /**< 1664 */
    uint32_t acSelectors;     /**< 1668 */
    uint32_t componentOrder;  /**< 1672 */
    uint8_t reserved3[4];     /**< 1676 */
    uint32_t restartInterval; /**< 1680: MCUs per restart interval, 0 for none */
} orvaJfifInfo_t;

/**
 * Information record of an asynchronous encode (device stream), 1672 bytes:
 * the fields of orvaJfifInfo_t, with the stream as a device address written
 * by the encode instead of a host buffer.
 */
typedef struct {
    uint32_t jpegMode;        /**<    0: read, must be 0 */
    uint32_t jpegFmt;         /**<    4: read, orvaJpegFormat_t */
    uint8_t* d_Bytestream;    /**<    8: written, device address inside the encoder's own memory */
    uint32_t bytestreamSize;  /**<   16: written */
    uint32_t height;          /**<   20: written */
    uint32_t width;           /**<   24: written */
    uint32_t bitsPerChannel;  /**<   28: written, 8 */
    uint8_t reserved0[12];    /**<   32 */
    uint16_t quantTables[4][64];               /**<   44: written, zigzag order */
    orvaJpegHuffmanTable_t huffmanTables[4];   /**<  556: written, DC 0, DC 1, AC 0, AC 1 */
    uint32_t quantSelectors;  /**< 1644: written */
    uint32_t dcSelectors;     /**< 1648: written */
    uint32_t acSelectors;     /**< 1652: written */
    uint32_t componentOrder;  /**< 1656: written */
    uint8_t reserved1[4];     /**< 1660 */
    uint32_t restartInterval; /**< 1664: written */
} orvaJfifInfoAsync_t;

/** Caller's quantisation tables, natural order (index = 8 * v + u, v the row).
    Table 0 is used for luminance, table 1 for all chrominance; tables 2 and 3 are only traced.
    Entries of 0 are taken as 1; a baseline DQT holds 1..255. */
typedef struct {
    uint16_t table[4][64];
} orvaJpegQuantState_t;

/* Opaque handles: valid from Create to Destroy. */
typedef struct orvaJpegEncoderHandleRecord* orvaJpegEncoderHandle_t;
typedef struct orvaJpegDecoderHandleRecord* orvaJpegDecoderHandle_t;

ORVA_EXTERN_C_END

#endif
