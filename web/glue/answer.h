// What each call of the glue hands back to JavaScript: the bytes made (an
// XBM, a PNG or a PBM) with the picture's size, or the converter's message.
// JavaScript reads it through the accessors in glue.cpp and frees it.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

// What a refusal is about, as xbmhost names it before the reason: the
// input (its file's name), the options ("xbmhost: "), or the output (its
// file's name).
enum class MessageAbout : int32_t { Picture = 0, Options = 1, Output = 2 };

struct GlueAnswer {
    uint8_t* bytes = nullptr; // malloc'd; null on failure
    uint32_t size = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rows; // the 1-bit rows, for a preview; empty when not asked for
    std::string message; // empty on success
    MessageAbout about = MessageAbout::Picture;
    std::string warnings; // the lines xbmhost warns with, without its "xbmhost: warning: FILE: "
};

// A new answer holding message (failure), or null when not even that fits.
GlueAnswer* answerRefusal(const std::string& message, MessageAbout about = MessageAbout::Picture);
// A new answer holding a copy of size bytes; a refusal when they do not fit.
GlueAnswer* answerBytes(const uint8_t* bytes, size_t size, int32_t width, int32_t height);
