/* A small application built against an installed Orvanta SDK: it imports a
   synthetic 8-bit RGGB frame, demosaics it, encodes it to JPEG data and checks
   every status.  Built outside the source tree, once through the CMake
   package and once through pkg-config. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <orvanta_denoise.h>
#include <orvanta_sdk.h>

/* Evaluates the call once and prints its source text on failure. It returns 1 from the enclosing
   function, so it fits functions returning int; do/while makes it a single statement. */
#define CHECK(call)                                                              \
    do {                                                                         \
        orvaStatus_t s_ = (call);                                                \
        if (s_ != ORVA_OK) {                                                     \
            fprintf(stderr, "%s: status %d\n", #call, (int)s_);                  \
            return 1;                                                            \
        }                                                                        \
    } while (0)

int main(void) {
    enum { W = 128, H = 96 };
    /* Static storage keeps these 12288 bytes off the stack. */
    static uint8_t frame[W * H];
    /* A gradient that wraps at 256: in row 0, x = 63 gives 252 and x = 64 starts again at 0. */
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) frame[y * W + x] = (uint8_t)((x * 4 + y * 2) & 0xFF);

    printf("Orvanta SDK %s\n", ORVA_VERSION_STRING);
    CHECK(orvaInit(1, false));

    orvaImportFromHostHandle_t importer = NULL;
    orvaDeviceSurfaceBufferHandle_t raw = NULL, rgb = NULL;
    CHECK(orvaImportFromHostCreate(&importer, ORVA_I8, W, H, &raw));
    CHECK(orvaImportFromHostCopy(importer, frame, W, W, H));

    orvaDebayerHandle_t debayer = NULL;
    /* Reads the importer's surface raw and hands back rgb, which the encoder takes in turn, so the
       creates must follow this order. */
    CHECK(orvaDebayerCreate(&debayer, ORVA_HQLI, W, H, raw, &rgb));
    CHECK(orvaDebayerTransform(debayer, ORVA_BAYER_RGGB, W, H));

    orvaJpegEncoderHandle_t encoder = NULL;
    CHECK(orvaJpegEncoderCreate(&encoder, W, H, rgb));
    size_t capacity = ORVA_JPEG_MAX_BYTESTREAM_SIZE(W, H);
    uint8_t* stream = (uint8_t*)malloc(capacity);
    if (!stream) return 1;
    orvaJfifInfo_t info;
    /* Fields not set below, restartInterval among them, go in as 0. */
    memset(&info, 0, sizeof info);
    info.jpegFmt = ORVA_JPEG_420;
    info.h_Bytestream = stream;
    info.width = W;
    info.height = H;
    CHECK(orvaJpegEncode(encoder, 90, &info));
    /* An empty result, or one larger than the buffer, fails the run even though the status was
       ORVA_OK. */
    if (info.bytestreamSize == 0 || info.bytestreamSize > capacity) {
        fprintf(stderr, "unexpected entropy-coded size %u\n", info.bytestreamSize);
        return 1;
    }
    printf("encoded %ux%u into %u bytes of entropy-coded data\n", W, H, info.bytestreamSize);

    /* Reverse order of creation: the user of a surface goes before its producer. */
    CHECK(orvaJpegEncoderDestroy(encoder));
    CHECK(orvaDebayerDestroy(debayer));
    CHECK(orvaImportFromHostDestroy(importer));
    free(stream);
    return 0;
}
