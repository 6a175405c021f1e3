// Host records are read and written at their byte offsets, one field at a
// time, through memcpy: the save request's callbacks sit at unaligned offsets,
// and bytes the module does not name belong to the host.
#pragma once

#include <stdint.h>
#include <string.h>

#include "xbmfilter.h"

inline uint32_t hostReadU32(const void* record, uint32_t offset) {
    uint32_t value;
    memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
    return value;
}

inline int32_t hostReadI32(const void* record, uint32_t offset) {
    int32_t value;
    memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
    return value;
}

inline void hostWriteU32(void* record, uint32_t offset, uint32_t value) {
    memcpy(static_cast<uint8_t*>(record) + offset, &value, sizeof value);
}

template <typename T> inline T hostReadPointer(const void* record, uint32_t offset) {
    T value;
    static_assert(sizeof value == 4, "host pointers are 32 bits");
    memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
    return value;
}

// Field offsets, as the host lays its records out.
constexpr uint32_t INFO_REQ_FILE_HANDLE = 4;
constexpr uint32_t INFO_REQ_FILE_INFO = 8;

constexpr uint32_t FILE_INFO_FORMAT = 0;
constexpr uint32_t FILE_INFO_WIDTH = 20;
constexpr uint32_t FILE_INFO_HEIGHT = 24;
constexpr uint32_t FILE_INFO_BITS = 28;
constexpr uint32_t FILE_INFO_IMAGE_SIZE = 36;
constexpr uint32_t FILE_INFO_ZERO_60 = 60;
constexpr uint32_t FILE_INFO_ZERO_64 = 64;

constexpr uint32_t IMAGE_WIDTH = 8;
constexpr uint32_t IMAGE_HEIGHT = 12;
constexpr uint32_t IMAGE_FIELD_36 = 36;
constexpr uint32_t IMAGE_COLOUR_TABLE = 40;
constexpr uint32_t IMAGE_VIEW_CODE = 44;
constexpr uint32_t IMAGE_FIELD_48 = 48;

constexpr uint32_t LOAD_REQ_FILE_NAME = 0;
constexpr uint32_t LOAD_REQ_IMAGE = 4;
constexpr uint32_t LOAD_REQ_ROW_CALLBACK = 8;
constexpr uint32_t LOAD_REQ_CALLBACK_VALUE = 12;
constexpr uint32_t LOAD_REQ_USER_DATA = 92;

constexpr uint32_t SAVE_REQ_FILE_NAME = 0;
constexpr uint32_t SAVE_REQ_IMAGE = 4;
constexpr uint32_t SAVE_REQ_BITS = 8;
constexpr uint32_t SAVE_REQ_STATE = 16;
constexpr uint32_t SAVE_REQ_VALUE_1 = 20;
constexpr uint32_t SAVE_REQ_VALUE_2 = 24;
constexpr uint32_t SAVE_REQ_PREPARE = 1686;
constexpr uint32_t SAVE_REQ_RELEASE = 1690;
constexpr uint32_t SAVE_REQ_FETCH = 1694;

// The colour information byte that chooses inverted output.
constexpr uint32_t COLOUR_INFO_INVERT_BYTE = 10;
