#include "picture/orientation.h"

#include "picture/transform.h"

void orientationSteps(int orientation, int* rotate, char* flip) {
    // The value says where the stored first row and column belong: 2 mirrored,
    // 3 upside down, 4 flipped, 5 across the main diagonal, 6 turned a
    // quarter anticlockwise (so shown a quarter clockwise), 7 across the other
    // diagonal, 8 turned a quarter clockwise.
    static const struct {
        int rotate;
        char flip;
    } STEPS[9] = {{0, 0},   {0, 0},   {0, 'h'}, {180, 0}, {0, 'v'},
                  {90, 'h'}, {90, 0}, {270, 'h'}, {270, 0}};
    const int at = orientation >= 1 && orientation <= 8 ? orientation : 1;
    *rotate = STEPS[at].rotate;
    *flip = STEPS[at].flip;
}

bool orientGrey(GreyImage* grey, int orientation, std::string* why) {
    int rotate = 0;
    char flip = 0;
    orientationSteps(orientation, &rotate, &flip);
    if (rotate != 0 && !rotateGrey(grey, rotate, why)) return false;
    return flip == 0 || flipGrey(grey, flip, why);
}
