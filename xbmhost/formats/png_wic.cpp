// PNG, and JPEG, GIF and BMP in, through the Windows Imaging Component
// (windowscodecs), the system's own imaging library. Files pass through
// memory streams, so standard input and output work as files do.
#include <windows.h>
#include <wincodec.h>

#include <stdio.h>
#include <string.h>

#include <memory>
#include <vector>

#include "base/image_limits.h"
#include "formats/picture_readers.h"
#include "formats/png_io.h"
#include "platform/interrupts.h"

namespace {

// Interfaces are released on every path.
template <typename T> struct Com {
    T* p = nullptr;
    // Nothing here copies or counts references: the holder owns the one reference that a call
    // stored through out(), and gives it up when it leaves scope.
    ~Com() {
        if (p != nullptr) p->Release();
    }
    // Hands over the raw slot for a call to fill. An interface already held would be overwritten
    // without a release, so each holder is filled once.
    T** out() { return &p; }
    T* operator->() const { return p; }
};

// Builds the message from a fixed phrase plus the failing step and code, as in "the image file
// ends too soon (Windows Imaging Component frames: 0x88982F62)". An unlisted code gets the general
// phrase. readWhole looks at the opening words, so rewording a phrase can change its message too.
std::string reason(const char* step, HRESULT hr) {
    const char* meaning = nullptr;
    // HRESULT is signed and these codes have the top bit set, so the switch compares them as
    // unsigned values.
    switch (static_cast<uint32_t>(hr)) {
    case 0x88982F50u:
        meaning = "not an image the system can read";
        break;
    case 0x88982F07u:
        meaning = "not an image format the system knows";
        break;
    case 0x88982F61u:
        meaning = "the image header is damaged";
        break;
    case 0x88982F62u:
        meaning = "the image file ends too soon";
        break;
    case 0x88982F60u:
        meaning = "the image data is damaged";
        break;
    case 0x88982F80u:
        meaning = "a pixel format the system cannot convert";
        break;
    case 0x8007000Eu:
        meaning = "out of memory";
        break;
    default:
        break;
    }
    char text[160];
    snprintf(text, sizeof text, "%s (Windows Imaging Component %s: 0x%08lX)",
             meaning != nullptr ? meaning : "the image cannot be read", step,
             static_cast<unsigned long>(hr));
    return text;
}

// COM for this thread, and the imaging factory.
struct Imaging {
    bool uninitialize = false;
    Com<IWICImagingFactory> factory;
    HRESULT start() {
        const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // S_FALSE, for a thread already initialized, counts as success and needs its own
        // CoUninitialize. A failed call must not be balanced; the factory is still tried then, and
        // its result is the one returned.
        uninitialize = SUCCEEDED(init);
        return CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWICImagingFactory, reinterpret_cast<void**>(factory.out()));
    }
    ~Imaging() {
        // The factory must go before COM is closed, but members are destroyed only after this
        // body. It is released here by hand and nulled, so that Com's destructor does not release
        // it again.
        if (factory.p != nullptr) {
            factory.p->Release();
            factory.p = nullptr;
        }
        if (uninitialize) CoUninitialize();
    }
};

bool readAll(ByteSource* in, std::vector<uint8_t>* bytes) {
    uint8_t chunk[65536];
    size_t n;
    // sourceRead gives 0 both at the end and on failure; sourceFailed tells the two apart
    // afterwards.
    while ((n = sourceRead(in, chunk, sizeof chunk)) > 0)
        bytes->insert(bytes->end(), chunk, chunk + n);
    return !sourceFailed(in);
}

// The first frame of a picture in any format the system reads, as grey
// levels laid over the background level; *frames gets the number of frames.
bool wicRead(const std::vector<uint8_t>& bytes, const char* kind, uint8_t background,
             GreyImage* image, UINT* frames, std::string* error) {
    // Declared first so that it is destroyed last: the interfaces below are released before COM is
    // closed.
    Imaging imaging;
    HRESULT hr = imaging.start();
    if (FAILED(hr)) return *error = reason("start", hr), false;
    Com<IWICStream> stream;
    hr = imaging.factory->CreateStream(stream.out());
    // The stream only reads the bytes.
    if (SUCCEEDED(hr))
        hr = stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()),
                                          static_cast<DWORD>(bytes.size()));
    if (FAILED(hr)) return *error = reason("stream", hr), false;
    // Metadata (text, colour profiles) is read only when asked for, and this
    // reader never asks: no compressed chunk is inflated.
    Com<IWICBitmapDecoder> decoder;
    // The decoder is chosen from the bytes themselves; kind only words the messages.
    hr = imaging.factory->CreateDecoderFromStream(stream.p, &GUID_VendorMicrosoft,
                                                  WICDecodeMetadataCacheOnDemand, decoder.out());
    if (FAILED(hr)) return *error = reason("decoder", hr), false;
    hr = decoder->GetFrameCount(frames);
    if (FAILED(hr)) return *error = reason("frames", hr), false;
    Com<IWICBitmapFrameDecode> frame;
    hr = decoder->GetFrame(0, frame.out());
    if (FAILED(hr)) return *error = reason("frame", hr), false;
    Com<IWICBitmapSource> converted;
    // Whatever the file stores, palette or grey or colour, the loop below sees four bytes a pixel
    // in the order blue, green, red, alpha.
    hr = WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame.p, converted.out());
    if (FAILED(hr)) return *error = reason("conversion", hr), false;
    UINT width = 0, height = 0;
    hr = converted->GetSize(&width, &height);
    if (FAILED(hr)) return *error = reason("size", hr), false;
    std::string why;
    // The size is checked before any buffer is sized from it and before any pixels are copied.
    if (!greyImageSizeAllowed(width, height, &why)) {
        *error = std::string("the ") + kind + " image " + why;
        return false;
    }
    // The grey picture grows as rows arrive, as with libspng.
    const size_t rowLength = static_cast<size_t>(width);
    std::vector<uint8_t> level;
    // With the full capacity reserved, the resize for each row never moves the rows already
    // written.
    level.reserve(rowLength * height);
    std::vector<uint8_t> bgra(4 * static_cast<size_t>(width));
    for (UINT y = 0; y < height; ++y) {
        if (interrupted()) {
            *error = "interrupted";
            return false;
        }
        // One row is asked for at a time, so a stop is noticed between rows and only one row of
        // colour is held.
        const WICRect rect = {0, static_cast<INT>(y), static_cast<INT>(width), 1};
        hr = converted->CopyPixels(&rect, static_cast<UINT>(bgra.size()),
                                   static_cast<UINT>(bgra.size()), bgra.data());
        if (FAILED(hr)) return *error = reason("pixels", hr), false;
        // With a width of 100, row 2 grows the picture to 300 levels and starts at level 200.
        level.resize(rowLength * (static_cast<size_t>(y) + 1));
        uint8_t* row = &level[rowLength * y];
        for (UINT x = 0; x < width; ++x) {
            const uint8_t* p = &bgra[4 * static_cast<size_t>(x)];
            row[x] = static_cast<uint8_t>(pngLuminanceOver(p[2], p[1], p[0], p[3], background));
        }
    }
    // The image is filled in only here, so a failure leaves the caller's image untouched.
    image->width = static_cast<int32_t>(width);
    image->height = static_cast<int32_t>(height);
    image->level = std::move(level);
    return true;
}

// The whole file, then the system's decoder; the readers' own messages name
// the format.
bool readWhole(ByteSource* in, const char* kind, uint8_t background, GreyImage* image, UINT* frames,
               std::string* error) {
    std::vector<uint8_t> bytes;
    if (!readAll(in, &bytes)) {
        *error = "the file cannot be read";
        return false;
    }
    if (wicRead(bytes, kind, background, image, frames, error)) return true;
    // Messages that open with "the " already stand as sentences, and "interrupted" must stay
    // exact. Others get a prefix: "not an image..." becomes "cannot read the GIF file: not an
    // image...".
    if (error->compare(0, 4, "the ") != 0 && *error != "interrupted")
        *error = std::string("cannot read the ") + kind + " file: " + *error;
    return false;
}

} // namespace

bool pngRead(ByteSource* in, uint8_t background, GreyImage* image, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!readAll(in, &bytes)) {
        *error = "the file cannot be read";
        return false;
    }
    static const uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The length is tested first so that memcmp never reads past a short or empty file.
    if (bytes.size() < 8 || memcmp(bytes.data(), SIGNATURE, 8) != 0) {
        *error = "not a PNG file (no PNG signature)";
        return false;
    }
    UINT frames = 0;
    return wicRead(bytes, "PNG", background, image, &frames, error);
}

// The system's JPEG decoder does not shrink while decoding: the picture comes
// whole, and the resize step alone makes it smaller.
bool jpegRead(ByteSource* in, int32_t, GreyImage* image, std::string* error) {
    UINT frames = 0;
    // JPEG has no alpha channel for a background to show through; 255 just fills the argument.
    return readWhole(in, "JPEG", 255, image, &frames, error);
}

bool gifRead(ByteSource* in, uint8_t background, GreyImage* image, bool* moreFrames,
             std::string* error) {
    UINT frames = 0;
    // On failure *moreFrames is left as it was.
    if (!readWhole(in, "GIF", background, image, &frames, error)) return false;
    *moreFrames = frames > 1;
    return true;
}

bool bmpRead(ByteSource* in, uint8_t background, GreyImage* image, std::string* error) {
    UINT frames = 0;
    return readWhole(in, "BMP", background, image, &frames, error);
}

struct PngWriter {
    // Borrowed: the writer neither opens nor closes it.
    FILE* out;
    // Must stay ahead of the interfaces below: members are destroyed in reverse order, so those
    // are released while COM is still running.
    Imaging imaging;
    Com<IStream> memory;
    Com<IWICBitmapEncoder> encoder;
    Com<IWICBitmapFrameEncode> frame;
    std::vector<uint8_t> row; // WIC's black-and-white packing: 1 is white
};

// Each step runs only if all before it succeeded, so the first failure reaches the single check at
// the end. On success the caller owns the writer and ends it with pngWriterFree.
PngWriter* pngWriterStart(FILE* out, int32_t width, int32_t height, std::string* error) {
    std::unique_ptr<PngWriter> w(new PngWriter);
    w->out = out;
    w->row.assign(static_cast<size_t>(hostRowLength(width)), 0);
    HRESULT hr = w->imaging.start();
    // The PNG is built in memory that the stream frees with itself (TRUE); out gets nothing before
    // pngWriterFinish.
    if (SUCCEEDED(hr)) hr = CreateStreamOnHGlobal(nullptr, TRUE, w->memory.out());
    if (SUCCEEDED(hr))
        hr = w->imaging.factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, w->encoder.out());
    if (SUCCEEDED(hr)) hr = w->encoder->Initialize(w->memory.p, WICBitmapEncoderNoCache);
    Com<IPropertyBag2> options;
    if (SUCCEEDED(hr)) hr = w->encoder->CreateNewFrame(w->frame.out(), options.out());
    if (SUCCEEDED(hr)) hr = w->frame->Initialize(options.p);
    if (SUCCEEDED(hr)) hr = w->frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height));
    WICPixelFormatGUID format = GUID_WICPixelFormatBlackWhite;
    // SetPixelFormat may put the nearest format it supports in place of the one asked for and
    // still succeed. The rows are packed at one bit a pixel, so any other format is refused.
    if (SUCCEEDED(hr)) hr = w->frame->SetPixelFormat(&format);
    if (SUCCEEDED(hr) && !IsEqualGUID(format, GUID_WICPixelFormatBlackWhite)) {
        hr = static_cast<HRESULT>(0x88982F80u);
    }
    if (FAILED(hr)) {
        *error = reason("encoder", hr);
        return nullptr;
    }
    return w.release();
}

// Flips every bit into WIC's sense: 0xF0 becomes 0x0F. row must hold as many bytes as w->row, and
// rows must come from the top down, since each call adds below the last.
bool pngWriterRow(PngWriter* w, const uint8_t* row, std::string* error) {
    for (size_t i = 0; i < w->row.size(); ++i)
        w->row[i] = static_cast<uint8_t>(~row[i]);
    const HRESULT hr = w->frame->WritePixels(1, static_cast<UINT>(w->row.size()),
                                             static_cast<UINT>(w->row.size()), w->row.data());
    if (FAILED(hr)) return *error = reason("rows", hr), false;
    return true;
}

bool pngWriterFinish(PngWriter* w, std::string* error) {
    // The frame has to be committed before the encoder that contains it; the stream holds the
    // complete PNG only after both.
    HRESULT hr = w->frame->Commit();
    if (SUCCEEDED(hr)) hr = w->encoder->Commit();
    HGLOBAL global = nullptr;
    if (SUCCEEDED(hr)) hr = GetHGlobalFromStream(w->memory.p, &global);
    STATSTG stat;
    // The length comes from the stream, because the memory block behind it can be larger than the
    // data.
    if (SUCCEEDED(hr)) hr = w->memory->Stat(&stat, STATFLAG_NONAME);
    bool ok = SUCCEEDED(hr);
    if (!ok) *error = reason("finish", hr);
    if (ok) {
        const size_t size = static_cast<size_t>(stat.cbSize.QuadPart);
        const void* bytes = GlobalLock(global);
        // Success means the C library took every byte. out is not flushed here, so a later disk
        // error shows only when its owner flushes or closes it.
        ok = bytes != nullptr && fwrite(bytes, 1, size, w->out) == size;
        if (bytes != nullptr) GlobalUnlock(global);
        if (!ok) *error = "writing the PNG file failed";
    }
    return ok;
}

void pngWriterFree(PngWriter* w) {
    // Valid at any stage, finished or not; an unfinished picture is dropped with its memory
    // stream.
    delete w;
}
