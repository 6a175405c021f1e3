/*
 * xbmfilter: XBM (X BitMap) filter module for a host imaging library.
 *
 * The module is a 32-bit library. It exports three entry points, each taking
 * one pointer to a request record and returning a 32-bit result code:
 *
 *   fltInfo  (ordinal 100)  is this open file an XBM image, and how large?
 *   fltLoad  (ordinal 101)  decode a named XBM file row by row into the host
 *   fltSave  (ordinal 102)  write a 1-bit image, fetched row by row, as XBM
 *
 * Every field below sits at a fixed byte offset; bytes not named belong to the
 * host and are never touched. All files are reached through the host kernel
 * library VELKOR32, whose six operations xbmfilter_kernel.h declares; the host
 * guide (share/doc/xbmfilter/host-guide.md, or host-guide.md.gz as the Debian
 * package installs it) says what each must do.
 */
#ifndef XBMFILTER_H
#define XBMFILTER_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define XBM_CALL __stdcall
#else
#define XBM_CALL
#endif

/* Layout checks at compile time, in every language level the header supports:
 * C99 or later and C++98 or later. Before C11 and C++11 a negative array size
 * stands in for the assertion. */
#if defined(__cplusplus) && (__cplusplus >= 201103L || (defined(_MSC_VER) && _MSC_VER >= 1600))
#define XBM_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#elif !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define XBM_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#else
#define XBM_ASSERT_NAME_(line) xbm_layout_check_##line
#define XBM_ASSERT_NAME(line) XBM_ASSERT_NAME_(line)
#define XBM_STATIC_ASSERT(cond, msg) typedef char XBM_ASSERT_NAME(__LINE__)[(cond) ? 1 : -1]
#endif

#if defined(__cplusplus)
extern "C" {
#endif

XBM_STATIC_ASSERT(sizeof(void*) == 4, "xbmfilter records are laid out for 32-bit hosts");

/* Result codes. RES_OK is success; every failure is negative. Values are frozen. */
#define RES_OK 1
#define RES_NO_MEMORY (-1)
#define RES_NO_WORK_BUFFER (-3)
#define RES_SEEK_FAILED (-4)
#define RES_SHORT_WRITE (-5)
#define RES_READ_FAILED (-7)
#define RES_NO_FILE_NAME (-8)
#define RES_NOT_XBM (-9)
#define RES_OPEN_FAILED (-10)
#define RES_BAD_BIT_DEPTH (-27)
#define RES_BAD_BUFFER (-34)
#define RES_BAD_TEXT (-37)

#define XBM_FORMAT_NUMBER 110

/* Row flags passed to RowDeliveryCallback, combined by bitwise OR. */
#define ROW_FLAGS_ALWAYS 3
#define ROW_FLAG_FIRST 4
#define ROW_FLAG_LAST 8

/* The host's information record; fltInfo writes it only when it returns RES_OK. */
typedef struct FltFileInfo {
    uint32_t formatNumber; /* 0: XBM_FORMAT_NUMBER */
    uint8_t host4[16];
    int32_t width;         /* 20: pixels */
    int32_t height;        /* 24: rows */
    uint32_t bitsPerPixel; /* 28: 1 */
    uint8_t host32[4];
    uint32_t imageSize; /* 36: bytes, every row rounded up to 4 bytes */
    uint8_t host40[20];
    uint32_t zero60; /* 60: set to 0 */
    uint32_t zero64; /* 64: set to 0 */
} FltFileInfo;

typedef struct FltInfoRequest {
    uint8_t host0[4];
    int32_t fileHandle;    /* 4: open kernel handle; only its position changes */
    FltFileInfo* fileInfo; /* 8: record to fill */
} FltInfoRequest;

/* The host's description of an image, shared by loading and saving. */
typedef struct ImageDescription {
    uint8_t host0[8];
    int32_t width;  /* 8: pixels; a row has (width + 7) / 8 bytes */
    int32_t height; /* 12: rows */
    uint8_t host16[20];
    uint32_t field36;     /* 36: fltLoad sets 2 */
    uint32_t colourTable; /* 40: fltLoad sets the handle of its two-entry table */
    uint32_t viewCode;    /* 44: fltLoad sets 0; for fltSave see XBM_VIEW_* below */
    uint32_t field48;     /* 48: fltLoad sets 2 */
} ImageDescription;

/* viewCode. A save reads the source's only for its row order: 0 fetches and
 * writes row 0 first, any other value the last row first (hosts commonly pass
 * 2). In the prepared view, 4, 5, 7 and 8 (XBM_VIEW_ALONG_WIDTH) make the save
 * fetch width rows instead of height; the rows are (width + 7) / 8 bytes and
 * the header says width and height whatever the code, so unless the two are
 * equal the file disagrees with itself. The module turns nothing: a host
 * gives its prepared view 0 and the size it wants written. A load always
 * sets 0. */
#define XBM_VIEW_ASCENDING 0
#define XBM_VIEW_DESCENDING 2
#define XBM_VIEW_ALONG_WIDTH(code) ((code) == 4 || (code) == 5 || (code) == 7 || (code) == 8)

/* A save takes the names' identifier from the file name's last component
 * (after the last backslash), at most XBM_IDENTIFIER_MOST bytes of it, and
 * closes the pixel array of an image with rows with XBM_TEXT_CLOSING. */
#define XBM_IDENTIFIER_MOST 222
#define XBM_TEXT_CLOSING "}; \n"

/* Receives each decoded row; the row buffer is valid only during the call. */
typedef int32_t(XBM_CALL* RowDeliveryCallback)(uint32_t userData, ImageDescription* image,
                                               uint8_t* row, uint32_t flags, int32_t rowIndex,
                                               int32_t rowCount, uint32_t callbackValue);

typedef struct FltLoadRequest {
    const char* fileName;               /* 0: NUL-terminated; null is refused */
    ImageDescription* imageDescription; /* 4: width and height filled by the host */
    RowDeliveryCallback rowCallback;    /* 8 */
    uint32_t callbackValue;             /* 12: last callback argument */
    uint8_t host16[76];
    uint32_t userData; /* 92: first callback argument */
} FltLoadRequest;

/* The colour information PrepareCallback hands over, at least
 * XBM_COLOUR_INFO_SIZE bytes. Bytes 0 to 9 are the host's and never read.
 * Byte 10 is read once per save, as an unsigned number: below
 * XBM_COLOUR_INFO_INVERT_BELOW (0 to 126) every byte of every row is written
 * inverted, so that the host's set bits come out white; 127 to 255 writes the
 * rows as fetched, set bits black. */
#define XBM_COLOUR_INFO_SIZE 11
#define XBM_COLOUR_INFO_INVERT_AT 10
#define XBM_COLOUR_INFO_INVERT_BELOW 127

/* Sets *prepared, *rowBuffer and *colourInfo on RES_OK. The file's width and
 * height are the prepared view's, never the source's. */
typedef int32_t(XBM_CALL* PrepareCallback)(ImageDescription* source, ImageDescription** prepared,
                                           int32_t bitsPerPixel, uint32_t* callbackState,
                                           uint8_t** rowBuffer, uint32_t one,
                                           uint32_t callbackValue1, uint32_t callbackValue2,
                                           uint8_t** colourInfo);
/* Fills rowBuffer with row rowIndex of the prepared view, (width + 7) / 8 bytes. */
typedef int32_t(XBM_CALL* FetchRowCallback)(ImageDescription* source, ImageDescription* prepared,
                                            uint8_t* rowBuffer, int32_t rowIndex, uint32_t one,
                                            uint32_t callbackState, uint32_t callbackValue1,
                                            uint32_t callbackValue2, uint8_t* colourInfo);
/* Called once on every path after PrepareCallback; its result is not used. */
typedef int32_t(XBM_CALL* ReleaseCallback)(ImageDescription* source, ImageDescription** prepared,
                                           uint32_t* callbackState, uint8_t** rowBuffer,
                                           uint8_t** colourInfo);

#if defined(_MSC_VER) || defined(__GNUC__)
#pragma pack(push, 1)
#endif
typedef struct FltSaveRequest {
    const char* fileName;               /* 0: its last component gives the identifier */
    ImageDescription* imageDescription; /* 4: the source; the save reads only its viewCode */
    int32_t bitsPerPixel;               /* 8: only 1 is accepted */
    uint8_t host12[4];
    uint32_t callbackState;  /* 16 */
    uint32_t callbackValue1; /* 20 */
    uint32_t callbackValue2; /* 24 */
    uint8_t host28[1658];
    PrepareCallback prepareCallback;   /* 1686, unaligned */
    ReleaseCallback releaseCallback;   /* 1690, unaligned */
    FetchRowCallback fetchRowCallback; /* 1694, unaligned */
} FltSaveRequest;
#if defined(_MSC_VER) || defined(__GNUC__)
#pragma pack(pop)
#endif

XBM_STATIC_ASSERT(offsetof(FltFileInfo, width) == 20, "FltFileInfo.width");
XBM_STATIC_ASSERT(offsetof(FltFileInfo, height) == 24, "FltFileInfo.height");
XBM_STATIC_ASSERT(offsetof(FltFileInfo, bitsPerPixel) == 28, "FltFileInfo.bitsPerPixel");
XBM_STATIC_ASSERT(offsetof(FltFileInfo, imageSize) == 36, "FltFileInfo.imageSize");
XBM_STATIC_ASSERT(offsetof(FltFileInfo, zero60) == 60, "FltFileInfo offset 60");
XBM_STATIC_ASSERT(offsetof(FltFileInfo, zero64) == 64, "FltFileInfo offset 64");
XBM_STATIC_ASSERT(offsetof(FltInfoRequest, fileHandle) == 4, "FltInfoRequest.fileHandle");
XBM_STATIC_ASSERT(offsetof(FltInfoRequest, fileInfo) == 8, "FltInfoRequest.fileInfo");
XBM_STATIC_ASSERT(offsetof(ImageDescription, width) == 8, "ImageDescription.width");
XBM_STATIC_ASSERT(offsetof(ImageDescription, height) == 12, "ImageDescription.height");
XBM_STATIC_ASSERT(offsetof(ImageDescription, field36) == 36, "ImageDescription offset 36");
XBM_STATIC_ASSERT(offsetof(ImageDescription, colourTable) == 40, "ImageDescription.colourTable");
XBM_STATIC_ASSERT(offsetof(ImageDescription, viewCode) == 44, "ImageDescription.viewCode");
XBM_STATIC_ASSERT(offsetof(ImageDescription, field48) == 48, "ImageDescription offset 48");
XBM_STATIC_ASSERT(offsetof(FltLoadRequest, imageDescription) == 4, "FltLoadRequest.image");
XBM_STATIC_ASSERT(offsetof(FltLoadRequest, rowCallback) == 8, "FltLoadRequest.rowCallback");
XBM_STATIC_ASSERT(offsetof(FltLoadRequest, callbackValue) == 12, "FltLoadRequest.value");
XBM_STATIC_ASSERT(offsetof(FltLoadRequest, userData) == 92, "FltLoadRequest.userData");
XBM_STATIC_ASSERT(offsetof(FltSaveRequest, imageDescription) == 4, "FltSaveRequest.image");
XBM_STATIC_ASSERT(offsetof(FltSaveRequest, bitsPerPixel) == 8, "FltSaveRequest.bitsPerPixel");
XBM_STATIC_ASSERT(offsetof(FltSaveRequest, callbackState) == 16, "FltSaveRequest.state");
XBM_STATIC_ASSERT(offsetof(FltSaveRequest, callbackValue1) == 20, "FltSaveRequest.value1");
XBM_STATIC_ASSERT(offsetof(FltSaveRequest, callbackValue2) == 24, "FltSaveRequest.value2");
XBM_STATIC_ASSERT(offsetof(FltSaveRequest, prepareCallback) == 1686, "FltSaveRequest.prepare");
XBM_STATIC_ASSERT(offsetof(FltSaveRequest, releaseCallback) == 1690, "FltSaveRequest.release");
XBM_STATIC_ASSERT(offsetof(FltSaveRequest, fetchRowCallback) == 1694, "FltSaveRequest.fetch");

int32_t XBM_CALL fltInfo(FltInfoRequest* request);
int32_t XBM_CALL fltLoad(FltLoadRequest* request);
int32_t XBM_CALL fltSave(FltSaveRequest* request);

/* The entry points as a host that loads the module at run time holds them:
 * GetProcAddress(module, MAKEINTRESOURCEA(100)) or dlsym(module, "fltInfo"). */
typedef int32_t(XBM_CALL* FltInfoFunction)(FltInfoRequest* request);
typedef int32_t(XBM_CALL* FltLoadFunction)(FltLoadRequest* request);
typedef int32_t(XBM_CALL* FltSaveFunction)(FltSaveRequest* request);

#if defined(__cplusplus)
}
#endif

#endif /* XBMFILTER_H */
