/*
 * Builds the answers in two forms, a message or a malloc'd copy of the bytes, with the first
 * standing in when the second cannot be made.
 */
#include "answer.h"

#include <stdlib.h>
#include <string.h>

#include <new>

GlueAnswer* answerRefusal(const std::string& message, MessageAbout about) {
    GlueAnswer* answer = new (std::nothrow) GlueAnswer;
    if (answer != nullptr) {
        answer->message = message;
        answer->about = about;
    }
    return answer;
}

GlueAnswer* answerBytes(const uint8_t* bytes, size_t size, int32_t width, int32_t height) {
    if (size > UINT32_MAX) return answerRefusal("the result is too large to hand over");
    // Callers with only a size to report pass null and 0; malloc(0) may return null, which would
    // read as out of memory.
    uint8_t* copy = static_cast<uint8_t*>(malloc(size > 0 ? size : 1));
    if (copy == nullptr) return answerRefusal("not enough memory to hand the result over");
    GlueAnswer* answer = new (std::nothrow) GlueAnswer;
    if (answer == nullptr) {
        free(copy);
        return nullptr;
    }
    if (size > 0) memcpy(copy, bytes, size);
    // The answer owns the copy from here; xbmAnswerFree releases it with free, so it must come
    // from malloc.
    answer->bytes = copy;
    answer->size = static_cast<uint32_t>(size);
    answer->width = width;
    answer->height = height;
    return answer;
}
