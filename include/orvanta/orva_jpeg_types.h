/* Public records and enumerations of the JPEG codec. */
#ifndef ORVANTA_ORVA_JPEG_TYPES_H
#define ORVANTA_ORVA_JPEG_TYPES_H

#include "orva_base.h"

ORVA_EXTERN_C_BEGIN

/* JPEG sampling layout (u32). */
typedef enum {
    ORVA_JPEG_GRAYSCALE = 0, /* MCU 8x8,   1 block (Y),                    restart interval 32 */
    ORVA_JPEG_444 = 1,       /* MCU 8x8,   3 blocks (Y, Cb, Cr),           restart interval 10 */
    ORVA_JPEG_422 = 2,       /* MCU 16x8,  4 blocks (Y0, Y1, Cb, Cr),      restart interval 8  */
    ORVA_JPEG_420 = 3        /* MCU 16x16, 6 blocks (Y0, Y1, Y2, Y3, Cb, Cr), restart interval 5 */
} orvaJpegFormat_t;

/* Content of one DHT table. */
typedef struct {
    uint8_t bits[16];    /* number of codes of each length 1..16 */
    uint8_t huffval[256]; /* symbols in order of increasing code length */
} orvaJpegHuffmanTable_t;

/*
 * Selector words: byte i (from the least significant byte) belongs to scan component i.
 *   quantSelectors  quantisation table (0..3) of component i
 *   dcSelectors     DC Huffman table (0 or 1) of component i
 *   acSelectors     AC Huffman table (0 or 1) of component i
 *   componentOrder  frame component whose sampling factors scan component i takes
 */

/* Information record of one image (host stream). 1688 bytes. */
typedef struct {
    uint32_t jpegMode;        /*    0: 0 = sequential DCT */
    uint32_t jpegFmt;         /*    4: orvaJpegFormat_t */
    uint8_t reserved0[8];     /*    8 */
    uint8_t* h_Bytestream;    /*   16: host buffer of the entropy-coded data */
    uint32_t bytestreamSize;  /*   24: bytes in h_Bytestream */
    uint8_t reserved1[4];     /*   28 */
    uint32_t height;          /*   32 */
    uint32_t width;           /*   36 */
    uint32_t bitsPerChannel;  /*   40: the encoder writes 8 */
    uint8_t reserved2[16];    /*   44 */
    uint16_t quantTables[4][64];               /*   60: zigzag order (DQT order) */
    orvaJpegHuffmanTable_t huffmanTables[4];   /*  572: DC 0, DC 1, AC 0, AC 1 */
    uint32_t quantSelectors;  /* 1660 */
    uint32_t dcSelectors;     /* 1664 */
    uint32_t acSelectors;     /* 1668 */
    uint32_t componentOrder;  /* 1672 */
    uint8_t reserved3[4];     /* 1676 */
    uint32_t restartInterval; /* 1680: MCUs per restart interval */
} orvaJfifInfo_t;

/* Information record of an asynchronous encode (device stream). 1672 bytes. */
typedef struct {
    uint32_t jpegMode;        /*    0 */
    uint32_t jpegFmt;         /*    4 */
    uint8_t* d_Bytestream;    /*    8: device address inside the encoder's own memory */
    uint32_t bytestreamSize;  /*   16 */
    uint32_t height;          /*   20 */
    uint32_t width;           /*   24 */
    uint32_t bitsPerChannel;  /*   28 */
    uint8_t reserved0[12];    /*   32 */
    uint16_t quantTables[4][64];               /*   44 */
    orvaJpegHuffmanTable_t huffmanTables[4];   /*  556 */
    uint32_t quantSelectors;  /* 1644 */
    uint32_t dcSelectors;     /* 1648 */
    uint32_t acSelectors;     /* 1652 */
    uint32_t componentOrder;  /* 1656 */
    uint8_t reserved1[4];     /* 1660 */
    uint32_t restartInterval; /* 1664 */
} orvaJfifInfoAsync_t;

/* Caller's quantisation tables, natural order (index = 8 * v + u).
   Table 0 is used for luminance, table 1 for all chrominance; tables 2 and 3 are only traced. */
typedef struct {
    uint16_t table[4][64];
} orvaJpegQuantState_t;

/* Opaque handles. */
typedef struct orvaJpegEncoderHandleRecord* orvaJpegEncoderHandle_t;
typedef struct orvaJpegDecoderHandleRecord* orvaJpegDecoderHandle_t;

ORVA_EXTERN_C_END

#endif
