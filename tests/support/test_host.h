// Host-side helpers: run the three entry points over the in-memory kernel.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "xbmfilter.h"

using Bytes = std::vector<uint8_t>;

// fltInfo on a host-opened handle whose FltFileInfo is pre-filled with 0xAA.
struct InfoRun {
    int32_t res;
    FltFileInfo info;
    int32_t position; // of the host's handle afterwards
};
InfoRun runInfo(const std::string& fileBytes, int32_t entryPosition = 0);

struct DeliveredRow {
    Bytes bytes;
    uint32_t flags;
    int32_t index;
    int32_t count;
    uint32_t userData;
    uint32_t callbackValue;
    ImageDescription* image;
};
struct LoadRun {
    int32_t res;
    std::vector<DeliveredRow> rows;
    ImageDescription image; // the description after the load
};
// Answer of the row callback for a row; may change the description.
using RowAnswer = std::function<int32_t(int32_t index, ImageDescription* image)>;
LoadRun runLoad(const std::string& fileBytes, int32_t width, int32_t height,
                RowAnswer answer = nullptr);

struct SaveScript {
    std::string fileName = "E:\\out\\img";
    int32_t bitsPerPixel = 1;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t preparedViewCode = XBM_VIEW_ASCENDING;
    uint32_t sourceViewCode = XBM_VIEW_ASCENDING;
    uint8_t colourByte = 255; // at XBM_COLOUR_INFO_INVERT_AT
    std::vector<Bytes> rows;  // by row index
    int32_t prepareAnswer = RES_OK;
    bool prepareStoresNothing = false;
    bool prepareGivesNoRowBuffer = false; // the view and colours, but a null row buffer
    bool setState42 = false;
    int32_t fetchFailOrder = -1; // 0-based position in the fetch order
    int32_t fetchFailCode = 0;
};
struct SaveRun {
    int32_t res;
    bool fileExists;
    std::string file;
    std::vector<int32_t> fetched; // row indexes in fetch order
    std::vector<uint32_t> fetchStates;
    int32_t prepares = 0;
    int32_t releases = 0;
    bool releasedNulls = false; // release saw three null pointers
};
SaveRun runSave(const SaveScript& script, const std::string& existing = std::string(),
                bool fileAlreadyThere = false);

// The 10 x 2 image "img" as the module writes it: 113 bytes in five lines.
extern const char XBM_EXAMPLE_113[];

// XBM text as this module writes it, for the given host rows.
std::string packRowsToXbm(const std::string& identifier, int32_t width,
                          const std::vector<Bytes>& rows, bool invert = false);
